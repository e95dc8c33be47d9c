#!/usr/bin/env bash
# Makes the three bitmap-font images of the renderer's text (data\font8x12.tga, data\font10.tga and
# data\font33.tga of the game folder) with ImageMagick and the DejaVu Sans Mono face. Each image is an 8-bit
# grey TGA (stored top row first) that loads as an alpha texture: white, with the glyph as alpha.
#
# The cells follow the renderer's character order (str8x12 / str10 / str33 in renderer/gx_Font.cpp):
#   font8x12  128 x 128, cells 8 x 12, 16 a row;
#   font10    128 x 128, rows 10 high, cells 6 wide, 21 a row (FONT10_CELL, FONT10_PER_ROW);
#   font33    256 x 256, rows 33 high, cells 18 wide, 14 a row (FONT33_CELL, FONT33_PER_ROW).
# Change a cell size here only together with those constants.
#
# Usage: tools/fonts/make_fonts.sh [output folder]   (default: demo/data)
set -euo pipefail
out=${1:-"$(cd "$(dirname "$0")/../.." && pwd)/demo/data"}
mkdir -p "$out"
face=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
[ -f "$face" ] || { echo "make_fonts: $face is missing (Debian package fonts-dejavu-core)" >&2; exit 1; }

chars='abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()`~-_=+[{]}\|;:'"'"'",<.>/? '

# make_font NAME SIZE CELL_W CELL_H PER_ROW POINTS
make_font() {
  local name=$1 size=$2 cw=$3 ch=$4 per_row=$5 points=$6
  local args=(-size "${size}x${size}" xc:black -font "$face" -pointsize "$points" -fill white -gravity NorthWest)
  local i c text
  for ((i = 0; i < ${#chars}; i++)); do
    c=${chars:i:1}
    [ "$c" = " " ] && continue
    # -annotate reads % as an escape and a leading @ as a file name.
    case "$c" in
      %) text='%%' ;;
      @) text='\@' ;;
      \\) text='\\' ;;
      *) text=$c ;;
    esac
    args+=(-annotate "+$(( (i % per_row) * cw ))+$(( (i / per_row) * ch - 1 ))" "$text")
  done
  convert "${args[@]}" -colorspace Gray -depth 8 "gray:$out/$name.raw"
  # TGA header: no ID, no colour map, type 3 (grey), origin 0/0, size, 8 bits, descriptor 0x20 (top first).
  printf '\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00'"$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' \
    $((size & 255)) $((size >> 8)) $((size & 255)) $((size >> 8)))"'\x08\x20' > "$out/$name.tga"
  cat "$out/$name.raw" >> "$out/$name.tga"
  rm "$out/$name.raw"
}

make_font font8x12 128 8 12 16 11
make_font font10 128 6 10 21 9
make_font font33 256 18 33 14 29
echo "make_fonts: wrote $out/font8x12.tga, font10.tga, font33.tga"
