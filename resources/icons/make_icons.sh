#!/usr/bin/env bash
# Draws the program's icons with ImageMagick and writes them beside this
# script. The .ico files are committed; run this only to change a picture:
#   resources/icons/make_icons.sh
#
# The picture is a clock face: a teal disc with two white hands at three
# o'clock. Each size is drawn on its own at eight times its size and then
# scaled down, with strokes that never get thinner than about a pixel and a
# half, so the 16-pixel notification-area picture stays readable.
#   wendlow.ico              the program icon (normal state)
#   wendlow_not_logging.ico  the same as a grey outline (not logging)
#   wendlow_attention.ico    the program icon with a red dot at its lower right
#   wendlow_focus.ico        the program icon with a blue dot at its lower right
# ICON_PREVIEW=file.png also writes every variant at 16, 32 and 256 pixels.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=(16 20 24 32 40 48 64 256)
teal='#0f7b6c'
grey='#6e6e6e'
red='#d93025'
blue='#1a73e8'

# draw SIZE VARIANT OUT: one picture of SIZE pixels.
draw() {
  local size="$1" variant="$2" out="$3"
  local scale=8
  local n=$(( size * scale ))
  # Lengths in canvas pixels: at least ~1.5 output pixels for strokes.
  local half=$(( n / 2 ))
  local radius=$(( n * 46 / 100 ))
  local stroke=$(( n * 10 / 100 ))
  local min_stroke=$(( scale * 3 / 2 ))
  [ "$stroke" -lt "$min_stroke" ] && stroke="$min_stroke"
  local minute=$(( radius * 62 / 100 ))
  local hour_x=$(( half + radius * 45 / 100 ))
  local hour_y=$half
  local face=()
  if [ "$variant" = not_logging ]; then
    local ring=$(( stroke * 7 / 10 ))
    [ "$ring" -lt "$min_stroke" ] && ring="$min_stroke"
    local inner=$(( radius - ring / 2 ))
    face=(-fill none -stroke "$grey" -strokewidth "$ring"
          -draw "circle $half,$half $half,$(( half - inner ))"
          -stroke "$grey" -strokewidth "$ring" -draw "stroke-linecap round line $half,$half $half,$(( half - minute ))"
          -draw "stroke-linecap round line $half,$half $hour_x,$hour_y")
  else
    face=(-fill "$teal" -stroke none -draw "circle $half,$half $half,$(( half - radius ))"
          -stroke white -strokewidth "$stroke" -draw "stroke-linecap round line $half,$half $half,$(( half - minute ))"
          -draw "stroke-linecap round line $half,$half $hour_x,$hour_y")
  fi
  local dot=()
  if [ "$variant" = attention ] || [ "$variant" = focus ]; then
    local colour="$red"
    [ "$variant" = focus ] && colour="$blue"
    local dot_radius=$(( n * 22 / 100 ))
    local centre=$(( n - dot_radius - n / 32 ))
    local ring=$(( n * 5 / 100 ))
    [ "$ring" -lt "$scale" ] && ring="$scale"
    # A transparent gap around the dot keeps it apart from the disc on any
    # taskbar colour.
    dot=( \( -size "${n}x${n}" xc:none -fill black -draw "circle $centre,$centre $centre,$(( centre - dot_radius - ring ))" \)
         -compose DstOut -composite -compose Over
         -stroke none -fill "$colour" -draw "circle $centre,$centre $centre,$(( centre - dot_radius ))")
  fi
  convert -size "${n}x${n}" xc:none "${face[@]}" "${dot[@]}" -filter Box -resize "${size}x${size}" \
    -define png:color-type=6 "PNG32:$out"
}

for variant in normal not_logging attention focus; do
  pictures=()
  for size in "${sizes[@]}"; do
    draw "$size" "$variant" "$work/$variant-$size.png"
    pictures+=("$work/$variant-$size.png")
  done
  name=wendlow
  [ "$variant" != normal ] && name="wendlow_$variant"
  convert "${pictures[@]}" "$here/$name.ico"
done
echo "wrote ${sizes[*]} pixel pictures into $here/*.ico"
if [ -n "${ICON_PREVIEW:-}" ]; then
  # ICON_PREVIEW=file.png: every variant at 16, 32 and 256 pixels on white, for a look.
  rows=()
  for variant in normal not_logging attention focus; do
    convert -background white "$work/$variant-16.png" -scale 400% "$work/$variant-16x.png"
    convert -background white "$work/$variant-32.png" -scale 200% "$work/$variant-32x.png"
    for part in 16x 32x 256; do
      convert "$work/$variant-$part.png" -background white -gravity center -extent 272x272 -flatten "$work/tile-$variant-$part.png"
    done
    convert "$work/tile-$variant-16x.png" "$work/tile-$variant-32x.png" "$work/tile-$variant-256.png" +append "$work/row-$variant.png"
    rows+=("$work/row-$variant.png")
  done
  convert -background white "${rows[@]}" -append "$ICON_PREVIEW"
  echo "preview in $ICON_PREVIEW"
fi
