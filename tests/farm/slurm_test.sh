#!/usr/bin/env bash
# Renders a ramped sequence through scripts/farm/slurm-render.sh on a real
# single-node Slurm cluster that this test starts (munged, slurmctld, slurmd
# with a private configuration under a temporary folder) and stops again:
# chunks equal the one-machine render byte for byte, a cancelled task is
# resumed without rendering the finished frames again, and an unreadable
# input frame is named while the other tasks finish.
#
# usage: tests/farm/slurm_test.sh [SOLVANE]   (default: build/cli/solvane)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
solvane=$(realpath -- "${1:-$root/build/cli/solvane}")
farm=$root/scripts/farm/slurm-render.sh

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}
note() { printf '%s\n' "--- $*"; }

[[ -x $solvane ]] || fail "no solvane at '$solvane' (build it first)"
(($(id -u) == 0)) || fail "this test starts slurmd and slurmctld as root; run it as root"
for tool in munged munge slurmctld slurmd sbatch squeue scancel sinfo python3; do
    command -v "$tool" >/dev/null || fail "'$tool' is missing (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d /tmp/solvane-slurm-test.XXXXXX)
chmod 711 "$work"
pids=()

stop_cluster() {
    local status=$?
    # Lets a task held by the test's wrapper end by itself, should any outlive its job.
    rm -f -- "$work/hold"
    if [[ -n ${SLURM_CONF:-} ]] && ((${#pids[@]} > 0)); then
        scancel --quiet --full --user="$(id -un)" 2>/dev/null || true
        for _ in $(seq 30); do
            [[ -z $(squeue -h -o %i 2>/dev/null) ]] && break
            sleep 1
        done
    fi
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if ((status != 0)); then
        echo "--- cluster logs (kept in $work/log)" >&2
        tail -n 20 "$work"/log/*.log >&2 2>/dev/null || true
    else
        rm -rf -- "$work"
    fi
    exit "$status"
}
trap stop_cluster EXIT
trap 'exit 130' INT TERM

free_ports() {
    python3 - <<'EOF'
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
for s in socks:
    s.close()
EOF
}

start_cluster() {
    local node ports ctld_port slurmd_port
    mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/log"
    chmod 700 "$work/munge"
    head -c 1024 /dev/urandom >"$work/munge/munge.key"
    chmod 600 "$work/munge/munge.key"
    munged --foreground --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
        --pid-file="$work/munge/munged.pid" --log-file="$work/log/munged.log" \
        --seed-file="$work/munge/seed" >"$work/log/munged.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        munge --socket="$work/munge/socket" --no-input >/dev/null 2>&1 && break
        sleep 0.2
    done
    munge --socket="$work/munge/socket" --no-input | unmunge --socket="$work/munge/socket" >/dev/null ||
        fail "munged did not start: $(cat "$work/log/munged.out")"

    node=$(hostname -s)
    read -r ctld_port slurmd_port < <(free_ports)
    cat >"$work/slurm.conf" <<EOF
ClusterName=solvanetest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
NodeName=$node NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=render Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$work/slurm.conf
    slurmctld -D -i -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
    pids+=($!)
    slurmd -D -N "$node" -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
    pids+=($!)
    local state=""
    for _ in $(seq 120); do
        state=$(sinfo -h -n "$node" -o %T 2>/dev/null || true)
        [[ $state == idle ]] && return 0
        sleep 0.5
    done
    fail "the node did not come up (state '$state')"
}

# Small frames that differ from frame to frame: a gradient and bright dots
# that move, so the ramp and the frame order both show in the bytes.
make_frames() {  # FOLDER COUNT
    python3 - "$1" "$2" <<'EOF'
import struct, sys, zlib
folder, count = sys.argv[1], int(sys.argv[2])
w, h = 64, 48
def chunk(kind, data):
    c = kind + data
    return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
for f in range(1, count + 1):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            r, g, b = (x * 3 + f * 7) % 256, (y * 5) % 256, (x * y + f * 11) % 128
            if (x - 4 * f) % 16 < 3 and (y + 2 * f) % 12 < 3:
                r = g = b = 255
            rows += bytes((r, g, b))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")
    with open("%s/f.%04d.png" % (folder, f), "wb") as out:
        out.write(png)
EOF
}

# Waits for a job Slurm still lists to end.
wait_job() {  # JOBID SECONDS
    local state
    for _ in $(seq $(($2 * 2))); do
        state=$(squeue -h -j "$1" -o %T 2>/dev/null || true)
        [[ -z $state || $state =~ ^(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|PREEMPTED|BOOT_FAIL|DEADLINE)$ ]] && return 0
        sleep 0.5
    done
    fail "job $1 still '$state' after $2 s"
}

same_as_reference() {  # FOLDER FRAME...
    local folder=$1 f name
    shift
    for f in "$@"; do
        name=$(printf 'f.%04d.png' "$f")
        [[ -f $folder/$name ]] || fail "$folder/$name was not rendered"
        cmp -s "$work/ref/$name" "$folder/$name" || fail "$folder/$name differs from the one-machine render"
    done
}

started=$SECONDS
note "starting a single-node cluster in $work"
start_cluster

mkdir -p "$work/in" "$work/ref" "$work/bin"
make_frames "$work/in" 12
"$solvane" render "$work/in/f.%04d.png" "$work/ref/f.%04d.png" --radius 2..12 --threads 1 --quiet ||
    fail "the one-machine render failed"
# The ramp runs over the whole sequence: its ends are the fixed radii.
"$solvane" render "$work/in/f.0001.png" "$work/r2.png" --radius 2 --threads 1 --quiet
"$solvane" render "$work/in/f.0012.png" "$work/r12.png" --radius 12 --threads 1 --quiet
cmp -s "$work/r2.png" "$work/ref/f.0001.png" || fail "the reference's first frame is not at radius 2"
cmp -s "$work/r12.png" "$work/ref/f.0012.png" || fail "the reference's last frame is not at radius 12"

note "bad input is refused before anything is submitted"
expect_refusal() {  # MESSAGE-PART ARGS...
    local want=$1 out status
    shift
    set +e
    out=$("$@" 2>&1)
    status=$?
    set -e
    ((status != 0)) || fail "accepted: $*"
    [[ $out == *"$want"* ]] || fail "'$*' said '$out', not '$want'"
}
expect_refusal "no frames of" "$farm" --solvane "$solvane" "$work/none/f.%04d.png" "$work/bad/f.%04d.png"
expect_refusal "--chunk must be" "$farm" --chunk 0 --solvane "$solvane" "$work/in/f.%04d.png" "$work/bad/f.%04d.png"
expect_refusal "--chunk must be" "$farm" --chunk 3x "$work/in/f.%04d.png" "$work/bad/f.%04d.png"
expect_refusal "not a numbered sequence" "$farm" "$work/in/f.0001.png" "$work/bad/f.%04d.png"
expect_refusal "--frames must be" "$farm" "$work/in/f.%04d.png" "$work/bad/f.%04d.png" --frames 1-x
mkdir -p "$work/no-slurm"
ln -s "$(command -v basename)" "$work/no-slurm/basename"
expect_refusal "sbatch not found" env PATH="$work/no-slurm" "$(command -v bash)" "$farm" "$work/in/f.%04d.png" "$work/bad/f.%04d.png"
[[ ! -e $work/bad && -z $(squeue -h -o %i) ]] || fail "a refused command submitted or wrote something"
# A renderer this machine cannot find is a warning, said before the frames
# are even looked for; the nodes may still have it.
for missing in solvane-nowhere "$work/no/solvane"; do
    out=$("$farm" --solvane "$missing" "$work/none/f.%04d.png" "$work/bad/f.%04d.png" 2>&1) &&
        fail "accepted a sequence with no frames"
    [[ $out == *"warning: "*"$missing"*"every task fails unless"*"no frames of"* ]] ||
        fail "no warning about --solvane '$missing' before the refusal: $out"
done
out=$("$farm" --solvane "$solvane" "$work/none/f.%04d.png" "$work/bad/f.%04d.png" 2>&1) || true
[[ $out != *warning* ]] || fail "warned about a solvane that exists: $out"

note "12 frames in chunks of 3, one ramp over the whole sequence"
# A space, a quote and a dollar sign in the folder: no shell may read them.
out1="$work/out one \$HOME 'q'"
timeout 240 "$farm" --chunk 3 --max-running 2 --wait --solvane "$solvane" \
    "$work/in/f.%04d.png" "$out1/f.%04d.png" --radius 2..12 --threads 1 >"$work/run1.txt" ||
    fail "the farm render failed: $(cat "$work/run1.txt")"
grep -q 'array job [0-9]*: 4 tasks of up to 3 frames' "$work/run1.txt" || fail "not 4 tasks: $(cat "$work/run1.txt")"
grep -q '12 of 12 frames present, 0 missing; 4 of 4 tasks finished' "$work/run1.txt" ||
    fail "no clean report: $(cat "$work/run1.txt")"
same_as_reference "$out1" {1..12}
(($(find "$out1" -maxdepth 1 -name '*.png' | wc -l) == 12)) || fail "other files than the 12 frames in $out1"
logs=("$out1"/slurm-logs/*/task-{0,1,2,3}.log)
((${#logs[@]} == 4)) && [[ -f ${logs[0]} && -f ${logs[3]} ]] || fail "no log per task in $out1/slurm-logs"

note "a step: every other frame, ramped over 1..12 all the same"
out_step=$work/out-step
timeout 240 "$farm" --chunk 2 --wait --solvane "$solvane" "$work/in/f.%04d.png" "$out_step/f.%04d.png" \
    --frames 1-12:2+1 --radius 2..12 --threads 1 >"$work/run-step.txt" ||
    fail "the stepped farm render failed: $(cat "$work/run-step.txt")"
grep -q '3 tasks of up to 2 frames (6 frames, ramps over 1-12)' "$work/run-step.txt" ||
    fail "the stepped render was not 3 tasks over 1-12: $(cat "$work/run-step.txt")"
same_as_reference "$out_step" 2 4 6 8 10 12
[[ ! -e $out_step/f.0001.png && ! -e $out_step/f.0011.png ]] || fail "the step rendered frames it skips"

note "a cancelled task, then the same command again"
# The wrapper holds task 2 (frames 7-9) before it renders anything while
# the hold file exists, so the test can cancel it while it runs.
cat >"$work/bin/solvane-held" <<EOF
#!/usr/bin/env bash
if [[ \${SLURM_ARRAY_TASK_ID:-} == 2 && -f $(printf %q "$work/hold") ]]; then
    touch $(printf %q "$work/held")
    while [[ -f $(printf %q "$work/hold") ]]; do sleep 0.2; done
fi
exec $(printf %q "$solvane") "\$@"
EOF
chmod +x "$work/bin/solvane-held"
touch "$work/hold"
out2=$work/out-resume
"$farm" --chunk 3 --solvane "$work/bin/solvane-held" "$work/in/f.%04d.png" "$out2/f.%04d.png" \
    --radius 2..12 --threads 1 >"$work/run2.txt"
array_id=$(sed -n 's/^array job \([0-9]*\):.*/\1/p' "$work/run2.txt")
check_id=$(sed -n 's/^check job \([0-9]*\):.*/\1/p' "$work/run2.txt")
[[ -n $array_id && -n $check_id ]] || fail "no job ids printed: $(cat "$work/run2.txt")"
for _ in $(seq 120); do
    [[ -f $work/held ]] && break
    sleep 0.5
done
[[ -f $work/held ]] || fail "task 2 never started"
# Wait for the other tasks, so that only task 2 is cut short.
for _ in $(seq 120); do
    n=$(find "$out2" -maxdepth 1 -name 'f.*.png' | wc -l)
    ((n == 9)) && break
    sleep 0.5
done
((n == 9)) || fail "the tasks other than task 2 rendered $n frames, not 9"
scancel "${array_id}_2"
wait_job "$check_id" 120
check_log=$(echo "$out2"/slurm-logs/*/check.log)
for _ in $(seq 20); do
    [[ -s $check_log ]] && break
    sleep 0.5
done
grep -q '9 of 12 frames present, 3 missing' "$check_log" || fail "the check missed the cancel: $(cat "$check_log")"
grep -q '^missing frame 7: ' "$check_log" && grep -q '^missing frame 9: ' "$check_log" ||
    fail "the check does not name frames 7 and 9: $(cat "$check_log")"
grep -q '^task 2 did not finish' "$check_log" || fail "the check does not name task 2: $(cat "$check_log")"
! grep -q '^task [013] ' "$check_log" || fail "tasks that finished are reported: $(cat "$check_log")"
[[ ! -e $out2/f.0007.png ]] || fail "the held task rendered frame 7"
before=$(cd "$out2" && stat -c '%n %i %Y' f.*.png)
rm -f "$work/hold"
sleep 1.1  # so a frame rendered again would show a newer modification time
timeout 240 "$farm" --chunk 3 --wait --solvane "$work/bin/solvane-held" "$work/in/f.%04d.png" "$out2/f.%04d.png" \
    --radius 2..12 --threads 1 >"$work/run3.txt" || fail "the second submission failed: $(cat "$work/run3.txt")"
grep -q '12 of 12 frames present, 0 missing' "$work/run3.txt" || fail "no clean report: $(cat "$work/run3.txt")"
same_as_reference "$out2" {1..12}
after=$(cd "$out2" && stat -c '%n %i %Y' f.*.png)
kept=$(comm -12 <(echo "$before") <(echo "$after") | wc -l)
((kept == 9)) || fail "frames finished before the cancel were rendered again: before
$before
after
$after"
(($(find "$out2" -maxdepth 1 -name '*.png' | wc -l) == 12)) || fail "not exactly 12 frames in $out2"

note "an unreadable input frame"
mkdir -p "$work/in-bad"
cp "$work"/in/f.*.png "$work/in-bad/"
head -c 100 "$work/in/f.0005.png" >"$work/in-bad/f.0005.png"  # cut short: a corrupt PNG
out3=$work/out-bad
set +e
timeout 240 "$farm" --chunk 3 --wait --solvane "$solvane" "$work/in-bad/f.%04d.png" "$out3/f.%04d.png" \
    --radius 2..12 --threads 1 >"$work/run4.txt" 2>&1
status=$?
set -e
((status != 0)) || fail "--wait exited 0 with an unreadable input: $(cat "$work/run4.txt")"
grep -q "^missing frame 5: $out3/f.0005.png (input $work/in-bad/f.0005.png" "$work/run4.txt" ||
    fail "frame 5 is not named: $(cat "$work/run4.txt")"
grep -q '^task 1 failed' "$work/run4.txt" || fail "task 1 is not named as failed: $(cat "$work/run4.txt")"
(($(grep -c '^task .* \(failed\|did not finish\)' "$work/run4.txt") == 1)) ||
    fail "tasks other than task 1 reported as failed: $(cat "$work/run4.txt")"
grep -q '11 of 12 frames present, 1 missing' "$work/run4.txt" || fail "wrong count: $(cat "$work/run4.txt")"
same_as_reference "$out3" 1 2 3 4 6 7 8 9 10 11 12
grep -q 'f.0005.png' "$out3"/slurm-logs/*/task-1.log || fail "task 1's log does not name the frame"

note "no solvane on the nodes: every task fails, and the report says why"
out4=$work/out-no-solvane
set +e
timeout 240 "$farm" --chunk 6 --wait --solvane solvane-nowhere "$work/in/f.%04d.png" "$out4/f.%04d.png" \
    --radius 2..12 --threads 1 >"$work/run5.txt" 2>&1
status=$?
set -e
((status != 0)) || fail "--wait exited 0 without a renderer: $(cat "$work/run5.txt")"
grep -q "warning: 'solvane-nowhere' is not on this machine's PATH" "$work/run5.txt" ||
    fail "no warning before submitting: $(cat "$work/run5.txt")"
for t in 0 1; do
    grep -q "^task $t failed with status 127: \"solvane not found on .*: 'solvane-nowhere'\"; log " "$work/run5.txt" ||
        fail "task $t is not reported as failed, with its log's last line: $(cat "$work/run5.txt")"
done
! grep -q 'did not finish' "$work/run5.txt" || fail "a failed task is reported as lost: $(cat "$work/run5.txt")"

note "passed in $((SECONDS - started)) s"
