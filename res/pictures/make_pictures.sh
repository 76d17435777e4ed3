#!/usr/bin/env bash
# Draws the launcher's pictures with ImageMagick 6, deterministically (fixed
# seeds, no time stamps in the files), into this folder:
#   background.png        945 x 707, RGBA, fully opaque; magenta (255,0,255)
#                         outside the window shape
#   close_*.png           23 x 21 close button: normal, hover, pressed, disabled
#   minimize_*.png        23 x 21 minimise button: normal, hover, pressed
#   progress_pattern.bmp  378 x 14, 24 bits, the progress bars' fill
#   Varnel.ico            16, 32 and 48 pixels
# Places that the window code relies on (client pixels): login page
# 142,152 668x358; status line 167,534; bars 167,550 and 167,570 (378x14);
# percentage labels 550,550 and 550,570; minimise button 829,86; close
# button 927,234 (the window's right edge cuts its last 5 columns, so its
# picture is drawn in the left 18).
set -euo pipefail
cd "$(dirname "$0")"
export MAGICK_TIME_LIMIT=120
png_out=(-define png:exclude-chunks=date,time,tEXt,zTXt,iTXt +set date:create +set date:modify -strip)
serif=DejaVu-Serif-Bold
cjk=WenQuanYi-Micro-Hei
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- window shape: main body, title banner, minimise tab, close tab --------
convert -size 945x707 xc:black +antialias -fill white \
  -draw "roundrectangle 24,118 920,690 22,22" \
  -draw "polygon 60,118 96,34 500,34 536,118" \
  -draw "roundrectangle 790,70 912,140 14,14" \
  -draw "roundrectangle 890,218 944,272 10,10" \
  "$work/mask.png"

# --- painted body: deep night-blue gradient, star dust, glow ----------------
convert -size 945x707 -define gradient:angle=160 gradient:'#0b1633'-'#04070f' \
  \( -size 945x707 xc:black -seed 7 +noise Random -channel G -separate +channel \
     -threshold 99.6% -blur 0x0.6 -fill '#9fd8ff' -opaque white \) -compose screen -composite \
  \( -size 945x707 radial-gradient:'#1f6d8f'-none -resize 140%x120% -gravity center -crop 945x707+0+0 +repage \) \
  -compose screen -composite \
  "$work/body.png"

# --- gold frame, inner panels, grooves ---------------------------------------
convert "$work/body.png" \
  -fill none -stroke '#c9a45a' -strokewidth 3 -draw "roundrectangle 27,121 917,687 20,20" \
  -stroke '#6b5327' -strokewidth 1 -draw "roundrectangle 34,128 910,680 16,16" \
  -stroke '#c9a45a' -strokewidth 3 -fill '#0d1d3a' -draw "polygon 62,123 97,37 499,37 534,123" \
  -stroke '#c9a45a' -strokewidth 2 -fill '#0d1d3a' \
  -draw "path 'M 792,125 L 792,84 Q 792,72 804,72 L 898,72 Q 910,72 910,84 L 910,125'" \
  -draw "path 'M 913,220 L 932,220 Q 942,220 942,230 L 942,260 Q 942,270 932,270 L 913,270'" \
  -stroke none -fill '#0d1d3a' -draw "rectangle 64,119 532,124" \
  -fill '#020409' -draw "rectangle 136,146 815,515" \
  -fill none -stroke '#3b83a8' -strokewidth 2 -draw "rectangle 137,147 814,514" \
  -stroke '#c9a45a' -strokewidth 1 -draw "rectangle 133,143 818,518" \
  -stroke none -fill '#061023' -draw "roundrectangle 150,526 720,594 8,8" \
  -fill none -stroke '#35566e' -strokewidth 1 -draw "roundrectangle 150,526 720,594 8,8" \
  -stroke none -fill '#01050c' -draw "rectangle 165,548 546,565" -draw "rectangle 165,568 546,585" \
  -fill none -stroke '#2d4c63' -draw "rectangle 164,547 547,566" -draw "rectangle 164,567 547,586" \
  "$work/framed.png"

# --- titles and ornaments ------------------------------------------------------
convert "$work/framed.png" \
  -font "$serif" -pointsize 92 -fill '#0a1428' -gravity center -annotate +4-22 'QUORRIN' +gravity \
  -font "$serif" -pointsize 40 -fill '#f3d58a' -stroke '#5a3c10' -strokewidth 1 \
  -annotate +118+96 'QUORRIN' \
  -font "$cjk" -pointsize 17 -stroke none -fill '#8fc9e6' -annotate +362+94 '微端登录器' \
  -font "$cjk" -pointsize 13 -fill '#6f93ad' -annotate +742+586 'Varnel 1.0' \
  -fill '#c9a45a' -draw "polygon 70,400 84,386 98,400 84,414" -draw "polygon 847,400 861,386 875,400 861,414" \
  -fill '#1f6d8f' -draw "polygon 76,400 84,392 92,400 84,408" -draw "polygon 853,400 861,392 869,400 861,408" \
  -fill '#c9a45a' -draw "rectangle 84,180 85,380" -draw "rectangle 84,420 85,620" \
  -draw "rectangle 860,180 861,380" -draw "rectangle 860,420 861,620" \
  "$work/painted.png"

# --- cut out: outside the shape becomes exactly magenta, alpha stays opaque ---
# (the mask picks the painted body where white, magenta where black)
convert \( -size 945x707 xc:'#ff00ff' \) "$work/painted.png" "$work/mask.png" -composite \
  -alpha on -channel A -evaluate set 100% +channel -depth 8 "${png_out[@]}" PNG32:background.png

# --- caption buttons: 23 x 21 on magenta ---------------------------------------
# $1 name, $2 plate colour, $3 rim colour, $4 glyph colour, $5 glyph draw, $6 plate box
button() {
  convert -size 23x21 xc:'#ff00ff' +antialias \
    -fill "$3" -draw "roundrectangle $6 4,4" \
    -fill "$2" -draw "roundrectangle $(echo "$6" | awk -F'[ ,]' '{print $1+1","$2+1" "$3-1","$4-1}') 3,3" \
    -stroke "$4" -strokewidth 2 -fill none -draw "$5" \
    -alpha on -channel A -evaluate set 100% +channel -depth 8 "${png_out[@]}" "PNG32:$1.png"
}
close_glyph="line 5,6 12,13 line 12,6 5,13"
button close_normal '#17324f' '#c9a45a' '#e8edf2' "$close_glyph" "0,0 17,19"
button close_hover '#a12b2b' '#f3d58a' '#ffffff' "$close_glyph" "0,0 17,19"
button close_pressed '#5e1414' '#8a6d33' '#d0b0b0' "$close_glyph" "0,0 17,19"
button close_disabled '#2a2f36' '#5a5f66' '#6c727a' "$close_glyph" "0,0 17,19"
min_glyph="line 7,13 15,13"
button minimize_normal '#17324f' '#c9a45a' '#e8edf2' "$min_glyph" "1,0 21,20"
button minimize_hover '#1d6f93' '#f3d58a' '#ffffff' "$min_glyph" "1,0 21,20"
button minimize_pressed '#0b2036' '#8a6d33' '#a9c0d0' "$min_glyph" "1,0 21,20"

# --- progress pattern: glossy cyan bar with slanted stripes, 24 bits ---------
convert -size 14x378 gradient:'#49e6ff'-'#0a63b8' -rotate -90 \
  \( -size 378x14 gradient:'#ffffff'-'#000000' -evaluate multiply 0.45 \) -compose screen -composite \
  \( -size 378x14 xc:none -fill '#ffffff30' -draw "$(for x in $(seq -14 12 378); do printf 'polygon %d,14 %d,0 %d,0 %d,14 ' $x $((x+8)) $((x+13)) $((x+5)); done)" \) \
  -compose over -composite -alpha off -type TrueColor BMP3:progress_pattern.bmp

# --- icon: gold Q on a night-blue disc ----------------------------------------
for s in 16 32 48; do
  convert -size ${s}x${s} xc:none -fill '#0b1633' -stroke '#c9a45a' -strokewidth $((s / 16)) \
    -draw "circle $((s / 2)),$((s / 2)) $((s / 2)),$((s / 16))" \
    -font "$serif" -pointsize $((s * 3 / 4)) -stroke none -fill '#f3d58a' -gravity center \
    -annotate +0+0 'Q' "$work/icon$s.png"
done
convert "$work/icon16.png" "$work/icon32.png" "$work/icon48.png" Varnel.ico
