#!/usr/bin/env bash
# The peer of our lyric layer: libass, through ffmpeg's ass filter on one
# thread, burning the scene of BM_LyricLayer (bench/render_text_bench.cpp)
# onto a black 32-bit frame stream: a line of 40 Japanese characters sung one
# character per 100 ms from 10 s with a smooth wipe ({\kf}), outlined and
# shadowed, and the next line below it in a smaller size, at the font sizes
# ours draws at that screen size. The frames cover the same part of the line
# as ours (10.4 s to 13.2 s, every frame wiping) at 15 ms a frame, and the
# ass filter alone is timed on each (ffmpeg's bench filter around it).
#
#   bench/peer_ass.sh [WxH ...]      (default: 1920x1080 3840x2160)
#
# Prints one line per size: "peer WxH median_ms <m> frames <n>".
# Needs ffmpeg built with libass and the IPA P Gothic font (fonts-ipafont-gothic).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- 1920x1080 3840x2160
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing" >&2; exit 1; }
# Read whole before the test: under pipefail a grep that stops at the first
# match would fail the pipeline by ffmpeg's SIGPIPE.
filters=$(ffmpeg -hide_banner -filters 2>/dev/null)
grep -q ' ass ' <<<"$filters" || { echo "this ffmpeg has no ass filter (libass)" >&2; exit 1; }
font=$(fc-match -f '%{file}' IPAPGothic 2>/dev/null || true)
case "$font" in
  *ipagp*) ;;
  *) echo "the IPAPGothic font is missing (package fonts-ipafont-gothic)" >&2; exit 1 ;;
esac
fontsdir=$(dirname "$font")

# Our current line is iFSizePer percent of u = W / 48 points, the next line
# 0.7 u points; a point is 96 / 72 pixels.
percent=$(sed -n 's/^ *int iFSizePer = \([0-9][0-9]*\);.*/\1/p' src/config/settings.h)
[ -n "$percent" ] || { echo "no iFSizePer default in src/config/settings.h" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

karaoke=""
kana=(あ い う え お か き く け こ)
for i in $(seq 0 39); do karaoke+="{\\kf10}${kana[i % 10]}"; done

for size in "$@"; do
  [[ $size =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || { echo "size: WxH, not '$size'" >&2; exit 2; }
  w=${BASH_REMATCH[1]}
  h=${BASH_REMATCH[2]}
  u=$((w / 48))
  line_px=$(awk -v p="$percent" -v u="$u" 'BEGIN { printf "%.2f", int(p * u / 100) * 96 / 72 }')
  next_px=$(awk -v u="$u" 'BEGIN { printf "%.2f", int(u * 0.7) * 96 / 72 }')
  # Ours places both lines by the top of their cells, centred: the line at
  # H - 5u, the next one at H - 1.1u.
  line_y=$((h - 5 * u))
  next_y=$(awk -v h="$h" -v u="$u" 'BEGIN { print int(h - u * 1.1) }')
  ass="$work/lyrics-$size.ass"
  # Colours are &HAABBGGRR: sung white on a magenta outline, unsung at 90 %;
  # outline 1 pixel and shadow 2 pixels, as our outlined text draws them.
  cat >"$ass" <<EOF
[Script Info]
ScriptType: v4.00+
PlayResX: $w
PlayResY: $h
WrapStyle: 2
ScaledBorderAndShadow: yes

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Line,IPAPGothic,$line_px,&H00FFFFFF,&H00E6E6E6,&H00FF00FF,&H00000000,-1,0,0,0,100,100,0,0,1,1,2,8,0,0,0,1
Style: Next,IPAPGothic,$next_px,&H00BFBFBF,&H00BFBFBF,&H00606060,&H00000000,-1,0,0,0,100,100,0,0,1,1,2,8,0,0,0,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:10.00,0:00:14.30,Line,,0,0,0,,{\\pos($((w / 2)),$line_y)}$karaoke
Dialogue: 0,0:00:10.00,0:00:14.30,Next,,0,0,0,,{\\pos($((w / 2)),$next_y)}次の行も四十文字くらいの長さ
EOF
  # 2.8 s of frames 15 ms apart, from 10.4 s of the song.
  ffmpeg -hide_banner -nostdin -filter_threads 1 \
    -f lavfi -i "color=c=black:s=${w}x${h}:r=200/3:d=2.8" \
    -vf "format=bgr0,setpts=PTS+10.4/TB,bench=start,ass=filename=$ass:fontsdir=$fontsdir,bench=stop" \
    -threads 1 -f null - 2>"$work/log-$size" ||
    { cat "$work/log-$size" >&2; exit 1; }
  grep -o ' t:[0-9.]*' "$work/log-$size" | cut -d: -f2 | sort -g | awk -v s="$size" '
    { v[NR] = $1 }
    END {
      if (NR == 0) { print "no frame timed by the bench filter" > "/dev/stderr"; exit 1 }
      printf "peer %s median_ms %.3f frames %d\n", s, 1000 * v[int((NR + 1) / 2)], NR
    }'
done
