#!/bin/sh
# Scales the program icon (resources/tavlo.png, 256 x 256) to the sizes icon
# themes look for, into resources/icons/<N>x<N>/tavlo.png. Run it again after
# changing the icon; the results are kept in the repository so that building
# needs no image tools.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
for n in 16 22 24 32 48 64 128 256; do
    mkdir -p "$root/resources/icons/${n}x${n}"
    # -strip keeps the files the same from one run to the next (no dates inside).
    convert "$root/resources/tavlo.png" -filter Lanczos -resize "${n}x${n}" -strip \
        -define png:exclude-chunks=date,time "PNG32:$root/resources/icons/${n}x${n}/tavlo.png"
done
