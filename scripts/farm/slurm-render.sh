#!/usr/bin/env bash
# Renders an image sequence on a Slurm cluster: one job array, one task per
# chunk of frames, and a last job that checks every frame is there.
#
# Every task renders its chunk with --skip-existing, so submitting the same
# command again (after a cancel, a node failure or a bad input fixed) renders
# only the frames still missing. Ramps are given the whole shot's span with
# --ramp-frames, so a chunk's frames are the same bytes as one machine's.
# Nothing from the command line is ever read by a shell again: the job
# scripts hold every word quoted with printf %q.
set -euo pipefail

me=$(basename "$0")

usage() {
    cat <<EOF
usage: $me [--chunk N] [--max-running P] [--partition NAME] [--wait] [--solvane PATH]
       IN OUT [solvane render options...]

Renders the numbered sequence IN into OUT (names as 'solvane render' takes them:
shot.%04d.exr, shot.####.exr, shot.%d.exr) as one Slurm job array.

  --chunk N          frames per task (default 10)
  --max-running P    at most P tasks running at once (default: no limit)
  --partition NAME   the Slurm partition to submit to
  --wait             wait for the last job; exit non-zero when a frame is missing
                     or a task failed, naming them
  --solvane PATH     the solvane program (default: 'solvane' on the nodes' PATH)

The frames are those --frames names (A-B, A-B:STEP, A-B:STEP+OFFSET) or, without
it, every input frame on disk. Logs go to OUTDIR/slurm-logs/RUN/. Submitting the
same command again renders only the frames that are missing.
EOF
}

die() {
    printf '%s: %s\n' "$me" "$*" >&2
    exit 2
}

positive_int() {  # NAME VALUE MAX
    [[ $2 =~ ^[0-9]+$ ]] && ((${#2} <= 9)) && ((10#$2 >= 1 && 10#$2 <= $3)) ||
        die "$1 must be a whole number from 1 to $3, got '$2'"
}

chunk=10
max_running=""
partition=""
wait_for_end=0
solvane=solvane
while (($# > 0)); do
    case $1 in
        --chunk) (($# >= 2)) || die "--chunk needs a value"; chunk=$2; shift 2 ;;
        --chunk=*) chunk=${1#*=}; shift ;;
        --max-running) (($# >= 2)) || die "--max-running needs a value"; max_running=$2; shift 2 ;;
        --max-running=*) max_running=${1#*=}; shift ;;
        --partition) (($# >= 2)) || die "--partition needs a value"; partition=$2; shift 2 ;;
        --partition=*) partition=${1#*=}; shift ;;
        --solvane) (($# >= 2)) || die "--solvane needs a value"; solvane=$2; shift 2 ;;
        --solvane=*) solvane=${1#*=}; shift ;;
        --wait) wait_for_end=1; shift ;;
        -h | --help) usage; exit 0 ;;
        --) shift; break ;;
        -*) die "unknown option $1 before IN (render options go after IN OUT; see --help)" ;;
        *) break ;;
    esac
done
(($# >= 2)) || { usage >&2; exit 2; }
in_path=$1
out_path=$2
shift 2

positive_int --chunk "$chunk" 1000000
chunk=$((10#$chunk))
if [[ -n $max_running ]]; then
    positive_int --max-running "$max_running" 100000
    max_running=$((10#$max_running))
fi
[[ -z $partition || $partition =~ ^[A-Za-z0-9_.,-]+$ ]] || die "--partition '$partition' is not a partition name"

command -v sbatch >/dev/null || die "sbatch not found: this needs the Slurm client commands on the PATH"
if ((wait_for_end)); then
    command -v squeue >/dev/null || die "squeue not found: --wait needs the Slurm client commands on the PATH"
fi

warn() { printf '%s: warning: %s\n' "$me" "$*" >&2; }

# The nodes may have solvane where this machine has none, so a program this
# machine cannot find is only a warning; every task would fail at once
# otherwise, and that is worth saying before anything is queued.
if [[ $solvane == */* ]]; then
    [[ $solvane == /* ]] || solvane=$PWD/$solvane
    if [[ ! -e $solvane ]]; then
        warn "--solvane '$solvane' does not exist on this machine; every task fails unless the nodes have it there"
    else
        [[ -f $solvane && -x $solvane ]] || die "--solvane '$solvane' is not an executable file"
    fi
elif ! command -v -- "$solvane" >/dev/null; then
    warn "'$solvane' is not on this machine's PATH either; every task fails unless it is on the nodes' PATH (or give --solvane PATH)"
fi

# The render options, without the frame options this script sets per task.
# Options the renderer takes without a value; every other one takes the next
# word (or =VALUE), so a value such as "--rotation -30" is never read as an option.
render_opts=()
user_frames=""
user_ramp=""
while (($# > 0)); do
    word=$1
    shift
    case $word in
        --frames=*) user_frames=${word#*=}; continue ;;
        --ramp-frames=*) user_ramp=${word#*=}; continue ;;
        --frames | --ramp-frames)
            (($# >= 1)) || die "$word needs a value"
            if [[ $word == --frames ]]; then user_frames=$1; else user_ramp=$1; fi
            shift
            continue ;;
        --repeat-edges | --no-repeat-edges | --skip-existing | --stop-on-error | --quiet | --crop)
            render_opts+=("$word") ;;
        --help | -h) die "--help is not a render option here; see 'solvane render --help'" ;;
        --*=*) render_opts+=("$word") ;;
        --?*)
            (($# >= 1)) || die "$word needs a value"
            render_opts+=("$word" "$1")
            shift ;;
        *) die "unexpected argument '$word' after IN OUT (only render options go there)" ;;
    esac
done

# A numbered name as the renderer reads it: one field in the file's name,
# "%d", "%0Nd" or a run of '#'. Sets <var>_folder, _prefix, _suffix, _width.
parse_pattern() {  # VAR PATH WHAT
    local path=$2 what=$3 folder="" name field="" prefix="" suffix="" width=0 count=0 rest i
    if [[ $path == */* ]]; then folder=${path%/*}/; fi
    name=${path##*/}
    rest=$name
    # Count the fields the way the renderer does, to refuse what it refuses.
    i=0
    while ((i < ${#rest})); do
        if [[ ${rest:i} =~ ^(#+) ]]; then
            field=${BASH_REMATCH[1]}; width=${#field}; prefix=${rest:0:i}; suffix=${rest:i+${#field}}
            count=$((count + 1)); i=$((i + ${#field}))
        elif [[ ${rest:i} =~ ^(%(0[0-9]{0,2})?d) ]]; then
            field=${BASH_REMATCH[1]}; width=${BASH_REMATCH[2]:-0}; prefix=${rest:0:i}; suffix=${rest:i+${#field}}
            width=$((10#$width)); count=$((count + 1)); i=$((i + ${#field}))
        else
            i=$((i + 1))
        fi
    done
    ((count == 1)) || {
        ((count == 0)) && die "$what '$path' is not a numbered sequence name (shot.%04d.exr, shot.####.exr or shot.%d.exr)"
        die "$what '$path' has more than one frame-number field"
    }
    printf -v "$1_folder" '%s' "$folder"
    printf -v "$1_prefix" '%s' "$prefix"
    printf -v "$1_suffix" '%s' "$suffix"
    printf -v "$1_width" '%s' "$width"
}

# Relative names would be read from wherever a node starts the task.
[[ $in_path == /* ]] || in_path=$PWD/$in_path
[[ $out_path == /* ]] || out_path=$PWD/$out_path
parse_pattern in "$in_path" IN
parse_pattern out "$out_path" OUT

# The frames, as runs FIRST-LAST:STEP, each run a list of frames one solvane
# call renders with --frames; and the span ramps run over.
frames=()
step=1
if [[ -n $user_frames ]]; then
    [[ $user_frames =~ ^([0-9]{1,10})(-([0-9]{1,10}))?(:([0-9]{1,10})(\+([0-9]{1,10}))?)?$ ]] ||
        die "--frames must be FIRST-LAST[:STEP[+OFFSET]], got '$user_frames'"
    first=$((10#${BASH_REMATCH[1]}))
    last=$((10#${BASH_REMATCH[3]:-$first}))
    step=$((10#${BASH_REMATCH[5]:-1}))
    offset=$((10#${BASH_REMATCH[7]:-0}))
    ((first <= last && step >= 1 && offset < step && last <= 1000000000)) ||
        die "--frames '$user_frames': needs FIRST <= LAST <= 1000000000, STEP >= 1 and OFFSET < STEP"
    # With a step, --frames ramps over FIRST..LAST, not over the frames it selects.
    span="$first-$last"
    for ((f = first + offset; f <= last; f += step)); do frames+=("$f"); done
    ((${#frames[@]} > 0)) || die "--frames '$user_frames' selects no frame"
else
    shopt -s nullglob
    for file in "$in_folder$in_prefix"*"$in_suffix"; do
        name=${file##*/}
        digits=${name:${#in_prefix}}
        digits=${digits:0:${#digits}-${#in_suffix}}
        [[ $digits =~ ^[0-9]{1,12}$ ]] || continue
        ((${#digits} >= in_width)) || continue
        [[ ${#digits} -gt 1 && $digits == 0* && ${#digits} -gt $in_width ]] && continue
        frames+=("$((10#$digits))")
    done
    shopt -u nullglob
    ((${#frames[@]} > 0)) ||
        die "no frames of '$in_path' found on disk (give --frames to name them)"
    mapfile -t frames < <(printf '%s\n' "${frames[@]}" | sort -n)
    span="${frames[0]}-${frames[${#frames[@]} - 1]}"
fi
if [[ -n $user_ramp ]]; then
    [[ $user_ramp =~ ^[0-9]{1,10}-[0-9]{1,10}$ ]] || die "--ramp-frames must be FIRST-LAST, got '$user_ramp'"
    span=$user_ramp
fi

# One task per chunk of frames; a chunk's frames go in runs of one step, so a
# gap in the frames on disk is never asked for.
task_runs=()
count=${#frames[@]}
for ((t = 0; t * chunk < count; t++)); do
    runs=""
    run_first=${frames[t * chunk]}
    run_last=$run_first
    for ((i = t * chunk + 1; i < count && i < (t + 1) * chunk; i++)); do
        f=${frames[i]}
        if ((f == run_last + step)); then
            run_last=$f
        else
            runs+="$run_first-$run_last:$step "
            run_first=$f
            run_last=$f
        fi
    done
    runs+="$run_first-$run_last:$step"
    task_runs+=("$runs")
done
tasks=${#task_runs[@]}

out_dir=${out_folder:-./}
out_dir=${out_dir%/}
[[ -n $out_dir ]] || out_dir=/
run=$(date -u +%Y%m%d-%H%M%S)-$$
log_dir=$out_dir/slurm-logs/$run
# sbatch reads % in --output as a field; a backslash turns every field off.
[[ $log_dir != *\\* ]] || die "the output folder '$out_dir' holds a backslash, which sbatch's log names cannot take"
mkdir -p -- "$log_dir"
log_pattern=${log_dir//%/%%}

# The array task: its runs, the renderer's words, and its exit status left
# where the check job reads it (a cancelled task leaves none).
task_script=$log_dir/task.sh
{
    printf '#!/usr/bin/env bash\n'
    printf '# Written by %s: one chunk of frames of one job array.\n' "$me"
    printf 'set -uo pipefail\n'
    printf 'solvane=%q\n' "$solvane"
    printf 'log_dir=%q\n' "$log_dir"
    printf 'words=('
    printf ' %q' render "$in_path" "$out_path" "${render_opts[@]}" --skip-existing --quiet --ramp-frames "$span"
    printf ' )\n'
    printf 'task_runs=('
    printf ' %q' "${task_runs[@]}"
    printf ' )\n'
    cat <<'EOF'
task=${SLURM_ARRAY_TASK_ID:?not started as a Slurm array task}
# A task that ends by itself, with an error or not, leaves its status; one
# cancelled or lost with its node leaves none, which is how the check tells them apart.
finish() {
    printf '%s\n' "$1" >"$log_dir/task-$task.status.tmp" && mv -f "$log_dir/task-$task.status.tmp" "$log_dir/task-$task.status"
    exit "$1"
}
command -v -- "$solvane" >/dev/null || { echo "solvane not found on $(hostname): '$solvane'" >&2; finish 127; }
status=0
read -r -a runs <<<"${task_runs[task]}"
for frames in "${runs[@]}"; do
    echo "task $task: frames $frames on $(hostname)"
    "$solvane" "${words[@]}" --frames "$frames" || status=$?
done
finish "$status"
EOF
} >"$task_script"

# The check job: every frame's output, and every task's status.
check_script=$log_dir/check.sh
{
    printf '#!/usr/bin/env bash\n'
    printf '# Written by %s: checks the frames of one job array.\n' "$me"
    printf 'set -uo pipefail\n'
    printf 'log_dir=%q\n' "$log_dir"
    printf 'tasks=%q\n' "$tasks"
    for side in in out; do
        for part in folder prefix suffix width; do
            var=${side}_$part
            printf '%s=%q\n' "$var" "${!var}"
        done
    done
    printf 'task_runs=('
    printf ' %q' "${task_runs[@]}"
    printf ' )\n'
    cat <<'EOF'
name() { local f=$1_folder p=$1_prefix s=$1_suffix w=$1_width; printf '%s%s%0*d%s' "${!f}" "${!p}" "${!w}" "$2" "${!s}"; }
# What a task said last, which usually names the cause (the task's own
# progress lines say nothing about it).
last_words() {  # TASK
    local line
    line=$(grep -v -e "^task $1: frames " -e '^[[:space:]]*$' -- "$log_dir/task-$1.log" 2>/dev/null | tail -n 1)
    [[ -z $line ]] || printf ': "%s"' "${line:0:300}"
}
missing=0
failed=0
total=0
for ((task = 0; task < tasks; task++)); do
    read -r -a runs <<<"${task_runs[task]}"
    for r in "${runs[@]}"; do
        first=${r%%-*}; rest=${r#*-}; last=${rest%%:*}; step=${rest#*:}
        for ((f = first; f <= last; f += step)); do
            total=$((total + 1))
            out=$(name out "$f")
            if [[ ! -f $out ]]; then
                echo "missing frame $f: $out (input $(name in "$f"), task $task, log $log_dir/task-$task.log)"
                missing=$((missing + 1))
            fi
        done
    done
    if [[ ! -f $log_dir/task-$task.status ]]; then
        echo "task $task did not finish (cancelled, timed out or its node failed)$(last_words "$task"); log $log_dir/task-$task.log"
        failed=$((failed + 1))
    elif [[ $(<"$log_dir/task-$task.status") != 0 ]]; then
        echo "task $task failed with status $(<"$log_dir/task-$task.status")$(last_words "$task"); log $log_dir/task-$task.log"
        failed=$((failed + 1))
    fi
done
echo "$((total - missing)) of $total frames present, $missing missing; $((tasks - failed)) of $tasks tasks finished, $failed failed"
result=0
((missing == 0 && failed == 0)) || result=1
printf '%s\n' "$result" >"$log_dir/check.status.tmp" && mv -f "$log_dir/check.status.tmp" "$log_dir/check.status"
exit "$result"
EOF
} >"$check_script"
chmod +x "$task_script" "$check_script"

common=(--parsable --chdir="$PWD")
[[ -z $partition ]] || common+=(--partition="$partition")
array=0-$((tasks - 1))
[[ -z $max_running ]] || array+=%$max_running
job_name=solvane-${out_prefix:-render}
job_name=${job_name//[^A-Za-z0-9_.-]/_}

array_id=$(sbatch "${common[@]}" --job-name="$job_name" --array="$array" \
    --output="$log_pattern/task-%a.log" "$task_script") || die "sbatch refused the job array"
array_id=${array_id%%;*}
check_id=$(sbatch "${common[@]}" --job-name="$job_name-check" --dependency="afterany:$array_id" \
    --output="$log_pattern/check.log" "$check_script") || {
    scancel "$array_id" 2>/dev/null || true
    die "sbatch refused the check job; cancelled the array $array_id"
}
check_id=${check_id%%;*}

echo "array job $array_id: $tasks tasks of up to $chunk frames ($count frames, ramps over $span)"
echo "check job $check_id: runs after the array; report in $log_dir/check.log"
echo "logs: $log_dir"

((wait_for_end)) || exit 0

# squeue lists a job until some minutes after it ends; a job it no longer
# knows has ended too.
while state=$(squeue -h -j "$check_id" -o %T 2>/dev/null) &&
    [[ -n $state && $state =~ ^(PENDING|CONFIGURING|RUNNING|COMPLETING|SUSPENDED|REQUEUED|REQUEUE_HOLD|REQUEUE_FED|RESIZING|SIGNALING|STAGE_OUT|STOPPED)$ ]]; do
    sleep 2
done
# The report lands on the shared file system a moment after the job ends.
for _ in $(seq 30); do
    [[ -f $log_dir/check.status ]] && break
    sleep 1
done
[[ -f $log_dir/check.log ]] && cat -- "$log_dir/check.log"
if [[ ! -f $log_dir/check.status ]]; then
    printf '%s: the check job %s ended without a report (state %s); see %s\n' "$me" "$check_id" "${state:-gone}" "$log_dir" >&2
    exit 1
fi
if [[ $(<"$log_dir/check.status") != 0 ]]; then
    printf '%s: frames are missing or tasks failed (above)\n' "$me" >&2
    exit 1
fi
