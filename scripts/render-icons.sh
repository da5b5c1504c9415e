#!/bin/sh
# Renders the program's pictures from their hand-written SVG sources in resources/images/ to the PNGs
# that the build embeds. Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
#   scripts/render-icons.sh                 render every picture
#   scripts/render-icons.sh --sheet FILE    also write a contact sheet of all pictures at 16, 32 and full size
set -eu

images="$(cd "$(dirname "$0")/../resources/images" && pwd)"
sheet=""
if [ "${1:-}" = "--sheet" ]; then
    [ -n "${2:-}" ] || { echo "usage: $0 [--sheet FILE]" >&2; exit 2; }
    sheet="$2"
fi

for tool in rsvg-convert convert identify; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is missing (apt-get install librsvg2-bin imagemagick)" >&2; exit 1; }
done

# Name and pixel size of every picture; the program loads them by these names and relies on these sizes.
pictures="generate:128x128 import:128x128 open:128x128 save:128x128 new:128x128
uniform:64x64 normal:64x64 constant:64x64 total_random:64x64
oxl:100x58 oxl_icon:128x128"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

for entry in $pictures; do
    name="${entry%%:*}"
    size="${entry#*:}"
    w="${size%x*}"
    h="${size#*x}"
    rsvg-convert --format=png --width="$w" --height="$h" --output="$work/$name.png" "$images/$name.svg"
    # Lossless: drop metadata and timestamps so a re-render of an unchanged source gives the same bytes.
    convert "$work/$name.png" -strip -define png:exclude-chunks=date,time \
        -define png:compression-level=9 -define png:compression-filter=5 -define png:compression-strategy=1 \
        "PNG32:$work/$name.opt.png"
    got="$(identify -format '%wx%h' "$work/$name.opt.png")"
    [ "$got" = "$size" ] || { echo "$0: $name rendered as $got, expected $size" >&2; exit 1; }
    mv "$work/$name.opt.png" "$images/$name.png"
    echo "$name.png $size $(wc -c <"$images/$name.png") bytes"
done

if [ -n "$sheet" ]; then
    tiles=""
    for entry in $pictures; do
        name="${entry%%:*}"
        for px in 16 32; do
            rsvg-convert --format=png --height="$px" --keep-aspect-ratio \
                --output="$work/sheet-$name-$px.png" "$images/$name.svg"
        done
        tiles="$tiles $work/sheet-$name-16.png $work/sheet-$name-32.png $images/$name.png"
    done
    # shellcheck disable=SC2086
    montage $tiles -tile 3x -geometry +8+8 -background '#f0f0f0' "$sheet"
    echo "contact sheet: $sheet"
fi
