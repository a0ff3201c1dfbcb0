#!/usr/bin/env bash
# Makes the README's pictures of the plug-ins for other hosts (docs/ports/):
# one synthetic night scene through the GEGL operation in gegl, and through
# the frei0r filter in ffmpeg and in melt. Needs a native build with the
# plug-ins (scripts/test-ports.sh makes one); BUILD defaults to build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=docs/ports
mkdir -p "$out"
export GEGL_PATH="$build/ports/gegl:$(pkg-config --variable=pluginsdir gegl-0.4)"
export FREI0R_PATH="$build/ports/frei0r"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 ports/tests/png_check.py night "$out/source.png" 320 180
# A graph ending in its own png-save, for an 8-bit file (gegl -o writes 16 bits of a float result).
gegl -- gegl:load path="$out/source.png" vesk:solvane radius=12 shape=star5 gain=60 rotation=15 \
  gegl:png-save path="$out/gegl.png" bitdepth=8 compression=9
ffmpeg -nostdin -v error -y -i "$out/source.png" \
  -vf "frei0r=filter_name=vesk_solvane:filter_params=0.024|0.006|0|0.1|high|0|ring" -pix_fmt rgb24 "$out/ffmpeg.png"
# melt crashes on a profile without a description.
cat >"$work/profile" <<PROFILE
description=vesk_Solvane pictures
frame_rate_num=25
frame_rate_den=1
width=320
height=180
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=16
display_aspect_den=9
colorspace=709
PROFILE
melt -quiet -profile "$work/profile" "$out/source.png" out=0 \
  -filter frei0r.vesk_solvane radius=0.024 gain=0.006 shape=star8 \
  -consumer "avformat:$work/melt-%02d.png" vcodec=png
cp "$work/melt-01.png" "$out/melt.png"
ls -l "$out"
