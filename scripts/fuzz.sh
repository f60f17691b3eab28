#!/bin/sh
# Builds the libFuzzer targets (clang, sanitizers) and runs each for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 30] [target ...]
# Exits non-zero when a target fails to build or finds a crash, a hang or a leak;
# the input that did it is left in build-fuzz/artifacts/.
set -eu

seconds=${1:-30}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUIB_FUZZ=ON -DQUIB_TESTS=OFF \
    -DQUIB_BENCH=OFF >/dev/null
fi

targets=${*:-"lyrics_file_fuzz line_ops_fuzz shorten_text_fuzz settings_file_fuzz jpeg_fuzz mpeg_length_fuzz midi_length_fuzz text_encoding_fuzz import_lrc_fuzz import_ass_fuzz import_ultrastar_fuzz import_midi_fuzz cdg_decoder_fuzz zip_archive_fuzz"}
for t in $targets; do
  ninja -C "$build" "fuzz_$t" >/dev/null
done

# A few readable starting points (printf formats), so that the short runs
# reach the tag grammar at once instead of first rediscovering brackets.
seed() {
  dir="$build/corpus/$1"
  shift
  mkdir -p "$dir"
  [ -n "$(ls -A "$dir")" ] && return 0
  i=0
  for format in "$@"; do
    i=$((i + 1))
    printf "$format" >"$dir/seed$i"
  done
}
seed lyrics_file_fuzz \
  '\100\234\0\0[00:10:00]a\r\nb\r\n@TimeRatio=1.5\r\n// c\r\n--------\r\n[00:20:00]c\r\n' \
  '\0\0\0\0[00:01:00]Hel[00:01:50]lo\n\n[00:03:00]\\_w[500]x\\w5y' \
  '\1\0\0\0plain\rlines\r\n\202\240\n'
seed line_ops_fuzz \
  '\1\260\4\0\0\210\23\0\0[00:01:00]Hel[00:01:50]lo[00:02:00]' \
  '\2\114\4\0\0\240\17\0\0[00:01:00]Hi\\w5\\w5 \\_w[500]\\s[10]\203\134there' \
  '\0\0\0\0\0\0\0\0\0[#FF8000][00:01:00]\\n[#1[2345]x'
seed shorten_text_fuzz \
  '\2\14[00:01:00]\210\237\210\237' \
  '\1\14[00:01:00]\343\201\202a' \
  '\0\2abc'

seed settings_file_fuzz \
  '[Setting]\r\nStopOnKey=0\r\n[Option]\r\nVolume=0x32\r\nBGM=/m/a.mp3\r\n' \
  '[option]\n usebgm = 2 \n[Effect]\niBackT=$1F\n;c\n=x\n[' \
  'Password="M.LYMO"\n[Transp]\nbTransA=abc'
# A plain song, one with tempo changes in a conductor track, and one in a
# RIFF wrapper, so that the runs start from whole tracks.
seed midi_length_fuzz \
  'MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\000$\000\377Q\003\007\241 \000\300\000\000\220<d\203`<\000\000\377\001\002hi\203`>d\201p>\000\000\377/\000' \
  'MThd\000\000\000\006\000\001\000\002\000`MTrk\000\000\000\023\000\377Q\003\007\241 \217\000\377Q\003\017B@\000\377/\000MTrk\000\000\000\023\000\360\003~\001\367\000\2210P\236\000\2010\000\000\377/\000' \
  'RIFFF\000\000\000RMIDdata:\000\000\000MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\000$\000\377Q\003\007\241 \000\300\000\000\220<d\203`<\000\000\377\001\002hi\203`>d\201p>\000\000\377/\000'
seed text_encoding_fuzz \
  '[00:01.00]\202\263\202\255\202\347\n' \
  '\377\376a\000[\0000\000\000\330' \
  'Don\222t \223stop\224\n'
seed import_lrc_fuzz \
  '[ti:T]\n[ar:A]\n[offset:+120]\n[00:01.00][00:09.50]Chorus\n[00:03.25]plain\n' \
  '[00:12.00]<00:12.00>Hel<00:12.40>lo <00:13.10>world<00:13.60>\r\n[00:14.000]inline [00:14.50]words\r[00:15:20]\n' \
  '\357\273\277[01:02]x<00:01.5><1:2:3>[Chorus]\\\n'
seed import_ass_fuzz \
  '[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\k20}Hel{\\kf30}lo {\\ko50}world\n' \
  '[Script Info]\n[Events]\nComment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,karaoke,{\\k50}la{\\K50}di\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,fx,{\\pos(1,1)}la\n' \
  '[Events]\r\nFormat: Start, Text, End\r\nDialogue: 0:00:01.00,{\\b1\\k12.5}x{\\k}y,0:00:02.00\r\n'
seed import_ultrastar_fuzz \
  '#TITLE:Song\n#ARTIST:Band\n#MP3:song.mp3\n#BPM:300\n#GAP:1000\n: 0 4 0 Hel\n: 4 4 0 lo\n: 10 4 0  world\n- 16\n: 20 2 0 Again\nE\n' \
  '#BPM:312,5\n#GAP:-4,6\n#RELATIVE:YES\nP1\n: 0 2 0 a\n: 2 4 0 ~\n- 4 10\nP 2\n* 0 2 0 b\n- 4 20\nP1\nF 0 2 -3 c\nE\n' \
  '\357\273\277#AUDIO:x.ogg\r\n#BPM:120\r\nR 0 2 0 [x]\r\nG 3 1 0 \\y\r\n-\r\nX 9 2 0  z\r\n'
seed import_midi_fuzz \
  'MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\0008\000\377\003\005Words\000\377\001\010@TSong A\000\377\001\003\134La\000\220<d\203`\377Q\003\017B@\000\377\001\003/la\203`\200<\000\000\377/\000' \
  'MThd\000\000\000\006\000\001\000\002\000`MTrk\000\000\000\022\000\377Q\003\007\241 `\377Q\003\003\320\220\000\377/\000MTrk\000\000\000$\000\220<d\000\377\005\004Row\0150>d\000\377\005\003%%-\0120\377\005\002ly\000\200<\000\000\377/\000' \
  'MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\000#\000\360\003~\001\367\000\300\005\020\006\000\377Q\003\007\241 \020\377\005\002la\020\377Q\003\003\320\220\000\377/\000'
seed cdg_decoder_fuzz \
  '\011\001\0\0\005\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\011\002\0\0\003\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\011\006\0\0\002\011\001\002\041\022\014\077\0\0\0\0\0\0\0\0\0\0\0\0' \
  '\011\036\0\0\074\0\003\060\0\017\0\0\0\0\0\0\0\0\0\0\0\0\0\0\011\046\0\0\0\005\021\061\052\025\0\0\0\0\0\0\0\0\0\0\0\0\0\0\011\030\0\0\0\023\053\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
# A stored pair at the top, a deflated pair in a folder with its folder
# entry, and an empty archive.
seed zip_archive_fuzz \
  'PK\003\004\024\000\000\000\000\000\000\000!PmH\203\236\002\000\000\000\002\000\000\000\005\000\000\000s.mp3abPK\003\004\024\000\000\000\000\000\000\000!P \231\034\347\002\000\000\000\002\000\000\000\005\000\000\000s.cdg\011\001PK\001\002\024\003\024\000\000\000\000\000\000\000!PmH\203\236\002\000\000\000\002\000\000\000\005\000\000\000\000\000\000\000\000\000\000\000\200\001\000\000\000\000s.mp3PK\001\002\024\003\024\000\000\000\000\000\000\000!P \231\034\347\002\000\000\000\002\000\000\000\005\000\000\000\000\000\000\000\000\000\000\000\200\001\045\000\000\000s.cdgPK\005\006\000\000\000\000\002\000\002\000f\000\000\000J\000\000\000\000\000' \
  'PK\003\004\024\000\000\000\010\000\000\000!PNF\314x\006\000\000\000(\000\000\000\007\000\000\000d/S.CDG\343\344$\016\000\000PK\003\004\024\000\000\000\000\000\000\000!P\000\000\000\000\000\000\000\000\000\000\000\000\002\000\000\000d/PK\003\004\024\000\000\000\000\000\000\000!P\203\026\334\214\001\000\000\000\001\000\000\000\007\000\000\000d/s.oggxPK\001\002\024\003\024\000\000\000\010\000\000\000!PNF\314x\006\000\000\000(\000\000\000\007\000\000\000\000\000\000\000\000\000\000\000\200\001\000\000\000\000d/S.CDGPK\001\002\024\003\024\000\000\000\000\000\000\000!P\000\000\000\000\000\000\000\000\000\000\000\000\002\000\000\000\000\000\000\000\000\000\000\000\200\001+\000\000\000d/PK\001\002\024\003\024\000\000\000\000\000\000\000!P\203\026\334\214\001\000\000\000\001\000\000\000\007\000\000\000\000\000\000\000\000\000\000\000\200\001K\000\000\000d/s.oggPK\005\006\000\000\000\000\003\000\003\000\232\000\000\000q\000\000\000\000\000' \
  'PK\005\006\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
# Real pictures and music frames are better seeds than any text.
seed_files() {
  dir="$build/corpus/$1"
  shift
  mkdir -p "$dir"
  [ -n "$(ls -A "$dir")" ] && return 0
  for f in "$@"; do
    [ -f "$f" ] && head -c 6000 "$f" >"$dir/$(basename "$f")"
  done
  return 0
}
seed_files jpeg_fuzz "$root"/resources/demo/qkaraimg/*.jpg
seed_files mpeg_length_fuzz "$root"/resources/demo/*.mp3

mkdir -p "$build/artifacts"
status=0
for t in $targets; do
  echo "fuzz_$t: ${seconds}s"
  if ! "$build/fuzz/fuzz_$t" "$build/corpus/$t" -max_total_time="$seconds" -timeout=10 \
      -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" >"$build/artifacts/$t.log" 2>&1; then
    echo "fuzz_$t FAILED; see $build/artifacts/$t.log" >&2
    tail -n 30 "$build/artifacts/$t.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$build/artifacts/$t.log" || true
  fi
done
exit $status
