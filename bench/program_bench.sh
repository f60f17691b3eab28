#!/usr/bin/env bash
# The real program under Xvfb on the demo songs, in its saver mode (/s):
# the CPU it takes (all its threads, from /proc), its resident memory (now and
# at its peak), the time from start to the first frame on the screen, and
# the intervals between the frames it presented (median, 99th percentile,
# longest), over a steady part that starts two seconds after the first frame.
#
#   bench/program_bench.sh [build folder] [seconds] [WxH]
#     build folder  holds the built quibkaraoke (default: build)
#     seconds       length of the measured part (default: 30)
#     WxH           size of the virtual screen (default: 1920x1080)
#
# The demo's look changes picture every three seconds, so a run of more than
# a few seconds crosses picture changes. The saver is ended with SIGTERM, its
# normal way out, so that it closes the file of frame times it was writing.
# Every figure is printed as "name: value" on a line of its own for
# bench/report.sh to read.
#
#   bench/program_bench.sh --wayland [build folder] [seconds] [WxH]
#     the same under a private headless sway (its layer-shell overlay and
#     wl_shm buffers in place of Xvfb and MIT-SHM), with the compositor's
#     own CPU beside the program's. As root, sway runs in a user namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
wayland=0
if [ "${1:-}" = --wayland ]; then
  wayland=1
  shift
fi
build=${1:-build}
seconds=${2:-30}
size=${3:-1920x1080}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "seconds: a whole number above 0, not '$seconds'" >&2; exit 2; }
[[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "size: WxH, not '$size'" >&2; exit 2; }
exe="$PWD/$build/quibkaraoke"
[ -x "$exe" ] || { echo "build the program first: cmake --build $build --target quibkaraoke" >&2; exit 1; }
if [ "$wayland" = 1 ]; then
  command -v sway >/dev/null || { echo "sway is missing (package sway)" >&2; exit 1; }
else
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb)" >&2; exit 1; }
fi

work=$(mktemp -d)
saver=""
xvfb=""
sway=""
cleanup() {
  [ -n "$saver" ] && kill -KILL "$saver" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$sway" ] && kill "$sway" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$wayland" = 1 ]; then
  mkdir -m 700 "$work/run"
  printf 'xwayland disable\n' >"$work/sway.conf"
  # sway will not run as root: a user namespace makes it another user.
  as_user=()
  [ "$(id -u)" = 0 ] && as_user=(unshare --user --map-user=1000 --map-group=1000)
  XDG_RUNTIME_DIR="$work/run" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  sway=$!
  socket=""
  for _ in $(seq 100); do
    socket=$(find "$work/run" -maxdepth 1 -name 'wayland-[0-9]*' ! -name '*.lock' -printf '%f\n' | head -1)
    [ -n "$socket" ] && [ -n "$(find "$work/run" -maxdepth 1 -name 'sway-ipc*')" ] && break
    sleep 0.1
  done
  [ -n "$socket" ] || { echo "sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1; }
  export XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY="$socket"
  SWAYSOCK=$(find "$work/run" -maxdepth 1 -name 'sway-ipc*' | head -1)
  export SWAYSOCK
  unset DISPLAY
  swaymsg output HEADLESS-1 mode "$size" >/dev/null
else
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
fi

./scripts/demo-settings.sh "$work/config" "$PWD/resources/demo" >/dev/null
hz=$(getconf CLK_TCK)
# Both first-frame times are on the boot-time clock of /proc/uptime.
start_mono=$(awk '{print int($1*1000)}' /proc/uptime)
XDG_CONFIG_HOME="$work/config" QUIB_AUDIO_OUTPUT=null QUIB_FIRST_FRAME_FILE="$work/first" \
  QUIB_FRAME_TIMES_FILE="$work/frames" "$exe" /s 2>"$work/stderr" &
saver=$!
for _ in $(seq 300); do [ -s "$work/first" ] && break; sleep 0.05; done
if [ ! -s "$work/first" ]; then
  echo "no frame reached the screen within 15 s; the program said:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
first_mono=$(cat "$work/first")

# /proc/PID/stat counts the time of every thread of the process, the
# media player's included (a thread's own share is in /proc/PID/task/TID/stat).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
sleep 2 # past start-up: measure the steady state
c1=$(cpu_ticks "$saver")
[ -n "$sway" ] && s1=$(cpu_ticks "$sway")
t1=$(date +%s%N)
sleep "$seconds"
c2=$(cpu_ticks "$saver")
[ -n "$sway" ] && s2=$(cpu_ticks "$sway")
t2=$(date +%s%N)
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$saver/status")
hwm_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$saver/status")
threads=$(awk '/^Threads:/ {print $2}' "/proc/$saver/status")

kill -TERM "$saver"
for _ in $(seq 100); do kill -0 "$saver" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$saver" 2>/dev/null; then
  echo "the program did not end within 10 s of SIGTERM: its frame times are cut short" >&2
  exit 1
fi
status=0
wait "$saver" || status=$?
saver=""
[ "$status" = 0 ] || echo "warning: the program ended with status $status" >&2

wall_ms=$(((t2 - t1) / 1000000))
awk -v t=$((c2 - c1)) -v hz="$hz" -v w="$wall_ms" -v s="$seconds" \
  'BEGIN { printf "cpu %% of one core over %ds: %.1f\n", s, 100 * t / hz / (w / 1000) }'
if [ -n "$sway" ]; then
  awk -v t=$((s2 - s1)) -v hz="$hz" -v w="$wall_ms" \
    'BEGIN { printf "compositor cpu %% of one core: %.1f\n", 100 * t / hz / (w / 1000) }'
fi
echo "threads: $threads"
echo "resident MB: $((rss_kb / 1024))"
echo "peak resident MB: $((hwm_kb / 1024))"
echo "start to first frame ms: $((first_mono - start_mono))"
# Intervals of the frames from two seconds after the first one to the end.
awk 'NR == 1 { from = $1 + 2000000 } $1 >= from { if (last) print ($1 - last) / 1000; last = $1 }' \
  "$work/frames" | sort -n | awk '
    { v[NR] = $1 }
    END {
      if (NR == 0) { print "no frame intervals recorded" > "/dev/stderr"; exit 1 }
      p99 = int(NR * 99 / 100) + 1; if (p99 > NR) p99 = NR
      printf "frames: %d\n", NR + 1
      printf "frame interval median ms: %.2f\n", v[int((NR + 1) / 2)]
      printf "frame interval p99 ms: %.2f\n", v[p99]
      printf "frame interval max ms: %.2f\n", v[NR]
    }'
