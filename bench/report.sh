#!/usr/bin/env bash
# Every performance figure of the saver in one run, each read against
# something measured in the same run (these machines' memory speed changes
# from day to day, so only ratios and the program's own figures compare):
#
#   floor      bench_floor_bench: clear + 50 % full-screen blend + copy, plain loops
#   frames     bench_shell_frame_bench "everything on" (and its CD+G twin)
#   ours       bench_render_text_bench BM_LyricLayer: the lyric layer alone
#   peer       bench/peer_ass.sh: libass drawing the same lines (ffmpeg, one thread)
#   program    bench/program_bench.sh: the real program under Xvfb
#
# all at 1920x1080 and 3840x2160, back to back, then a table of the figures
# with their targets.
#
#   bench/report.sh [--runs N] [--seconds S] [build folder]
#     --runs N     everything N times; the table shows the median of each
#                  figure over the runs (each ratio taken within its run)
#     --seconds S  length of each program run (default: 30)
#     build folder holds quibkaraoke and bench/ (default: build), configured
#                  with -DCMAKE_BUILD_TYPE=Release -DQUIB_BENCH=ON
#
# A full run takes about four minutes. Needs Xvfb, and ffmpeg with libass.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1
seconds=30
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:-}; shift 2 ;;
    --seconds) seconds=${2:-}; shift 2 ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "--runs: a whole number above 0" >&2; exit 2; }
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "--seconds: a whole number above 0" >&2; exit 2; }
for exe in quibkaraoke bench/bench_floor_bench bench/bench_shell_frame_bench \
  bench/bench_render_text_bench; do
  [ -x "$build/$exe" ] || {
    echo "$build/$exe is missing: cmake --build $build (a Release build with QUIB_BENCH=ON)" >&2
    exit 1
  }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
figures="$work/figures"  # "run key value" lines
: >"$figures"

# Runs a step with its output kept; on failure shows it and stops.
step() {
  local log=$1
  shift
  echo "  $*" >&2
  if ! "$@" >"$log" 2>"$log.err"; then
    echo "failed: $*" >&2
    cat "$log" "$log.err" >&2
    exit 1
  fi
}

# One figure of run r; a figure missing from a step's output stops the report.
put() {
  local r=$1 key=$2 value=$3
  if [ -z "$value" ]; then
    echo "no figure for $key in run $r" >&2
    exit 1
  fi
  echo "$r $key $value" >>"$figures"
}

for r in $(seq "$runs"); do
  echo "run $r of $runs" >&2
  d="$work/run$r"
  mkdir -p "$d"

  step "$d/floor" "$build/bench/bench_floor_bench" 300
  for s in 1920x1080 3840x2160; do
    put "$r" "floor.$s" "$(awk -v s="$s" '$1 == "floor" && $2 == s { print $4 }' "$d/floor")"
  done

  step "$d/frames" "$build/bench/bench_shell_frame_bench" 2000 "everything on"
  for s in 1920x1080 3840x2160; do
    # "everything on" and "everything on + CD+G": the name has 2 or 4 words.
    read -r median p99 max change < <(awk -v s="$s" \
      '/^everything on +[0-9]/ && $3 == s { print $4, $5, $6, $7 }' "$d/frames")
    put "$r" "frame.median.$s" "${median:-}"
    put "$r" "frame.p99.$s" "${p99:-}"
    put "$r" "frame.max.$s" "${max:-}"
    put "$r" "frame.change.$s" "${change:-}"
    read -r median p99 < <(awk -v s="$s" \
      '/^everything on \+ CD\+G +[0-9]/ && $5 == s { print $6, $7 }' "$d/frames")
    put "$r" "cdg.median.$s" "${median:-}"
    put "$r" "cdg.p99.$s" "${p99:-}"
  done

  step "$d/ours" "$build/bench/bench_render_text_bench" '--benchmark_filter=^BM_LyricLayer/' \
    --benchmark_format=csv
  for s in 1920x1080 3840x2160; do
    # The median of the repetitions, in the benchmark's unit (µs) as ms.
    put "$r" "ours.$s" "$(awk -F, -v n="^\"BM_LyricLayer/${s%x*}/${s#*x}(/.*)?_median\"\$" '
      $1 ~ n { gsub(/"/, "", $5); f = $5 == "us" ? 1000 : ($5 == "ms" ? 1 : 1e6); print $3 / f }' \
      "$d/ours")"
  done

  step "$d/peer" bench/peer_ass.sh 1920x1080 3840x2160
  for s in 1920x1080 3840x2160; do
    put "$r" "peer.$s" "$(awk -v s="$s" '$1 == "peer" && $2 == s { print $4 }' "$d/peer")"
  done

  for s in 1920x1080 3840x2160; do
    step "$d/program.$s" bench/program_bench.sh "$build" "$seconds" "$s"
    put "$r" "cpu.$s" "$(awk -F': ' '/^cpu % of one core/ { print $2 }' "$d/program.$s")"
    put "$r" "rss.$s" "$(awk -F': ' '/^resident MB/ { print $2 }' "$d/program.$s")"
    put "$r" "hwm.$s" "$(awk -F': ' '/^peak resident MB/ { print $2 }' "$d/program.$s")"
    put "$r" "interval.median.$s" \
      "$(awk -F': ' '/^frame interval median ms/ { print $2 }' "$d/program.$s")"
    put "$r" "interval.p99.$s" "$(awk -F': ' '/^frame interval p99 ms/ { print $2 }' "$d/program.$s")"
    put "$r" "interval.max.$s" "$(awk -F': ' '/^frame interval max ms/ { print $2 }' "$d/program.$s")"
    put "$r" "first.$s" "$(awk -F': ' '/^start to first frame ms/ { print $2 }' "$d/program.$s")"
  done
done

# The ratios within each run, then the median of every figure over the runs.
awk -v runs="$runs" -v seconds="$seconds" '
  { v[$1, $2] = $3; keys[$2] = 1 }
  function median(key,    n, i, j, t, a) {
    n = 0
    for (i = 1; i <= runs; i++) if ((i, key) in v && v[i, key] ~ /^[0-9.e+-]+$/) a[++n] = v[i, key] + 0
    if (n == 0) return "-"
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function ratio(name, a, b,    i) {
    for (i = 1; i <= runs; i++) if ((i, a) in v && v[i, b] > 0) v[i, name] = v[i, a] / v[i, b]
  }
  function row(label, key, target, below, limit,    m, ok) {
    m = median(key)
    ok = m == "-" ? "?" : (below ? (m <= limit ? "yes" : "NO") : (m >= limit ? "yes" : "NO"))
    printf "%-46s %9s   %-9s %s\n", label, m == "-" ? "-" : sprintf("%.2f", m), target, ok
  }
  function raw(label, keys,    k, n, i, out, m) {
    n = split(keys, k, " ")
    out = ""
    for (i = 1; i <= n; i++) {
      m = median(k[i])
      out = out (i > 1 ? " / " : "") (m == "-" ? "-" : sprintf("%.2f", m))
    }
    printf "  %-44s %s\n", label, out
  }
  END {
    ratio("r.median.floor", "frame.median.3840x2160", "floor.3840x2160")
    ratio("r.p99.floor", "frame.p99.3840x2160", "floor.3840x2160")
    ratio("r.p99.median", "frame.p99.1920x1080", "frame.median.1920x1080")
    ratio("r.peer.1920x1080", "peer.1920x1080", "ours.1920x1080")
    ratio("r.peer.3840x2160", "peer.3840x2160", "ours.3840x2160")
    printf "%-46s %9s   %-9s %s\n", "figure" (runs > 1 ? " (median of " runs " runs)" : ""), "value", "target", "met"
    row("frame \"everything on\" 4K median / floor", "r.median.floor", "<= 1.0", 1, 1.0)
    row("frame \"everything on\" 4K p99 / floor", "r.p99.floor", "<= 1.5", 1, 1.5)
    row("frame \"everything on\" 1080p p99 / median", "r.p99.median", "<= 1.3", 1, 1.3)
    row("lyric layer 1080p: peer / ours", "r.peer.1920x1080", ">= 10", 0, 10)
    row("lyric layer 4K: peer / ours", "r.peer.3840x2160", ">= 10", 0, 10)
    row("program CPU % of one core, 1080p", "cpu.1920x1080", "<= 8", 1, 8)
    row("program CPU % of one core, 4K", "cpu.3840x2160", "<= 16", 1, 16)
    row("program resident MB, 1080p", "rss.1920x1080", "<= 80", 1, 80)
    row("program resident MB, 4K", "rss.3840x2160", "<= 120", 1, 120)
    row("program longest frame interval ms, 1080p", "interval.max.1920x1080", "<= 20", 1, 20)
    row("program longest frame interval ms, 4K", "interval.max.3840x2160", "<= 20", 1, 20)
    print ""
    print "measured (ms unless said; the frame figures are medians over frames, p99 the 99th percentile):"
    raw("floor 1080p / 4K", "floor.1920x1080 floor.3840x2160")
    raw("everything on 1080p median / p99 / max", "frame.median.1920x1080 frame.p99.1920x1080 frame.max.1920x1080")
    raw("everything on 4K median / p99 / max", "frame.median.3840x2160 frame.p99.3840x2160 frame.max.3840x2160")
    raw("everything on, picture change 1080p / 4K", "frame.change.1920x1080 frame.change.3840x2160")
    raw("everything on + CD+G 1080p median / p99", "cdg.median.1920x1080 cdg.p99.1920x1080")
    raw("everything on + CD+G 4K median / p99", "cdg.median.3840x2160 cdg.p99.3840x2160")
    raw("lyric layer, ours 1080p / 4K", "ours.1920x1080 ours.3840x2160")
    raw("lyric layer, peer (libass) 1080p / 4K", "peer.1920x1080 peer.3840x2160")
    raw("program frame interval median 1080p / 4K", "interval.median.1920x1080 interval.median.3840x2160")
    raw("program frame interval p99 1080p / 4K", "interval.p99.1920x1080 interval.p99.3840x2160")
    raw("program peak resident MB 1080p / 4K", "hwm.1920x1080 hwm.3840x2160")
    raw("program start to first frame 1080p / 4K", "first.1920x1080 first.3840x2160")
    printf "  (program runs of %d s each, after 2 s of start-up)\n", seconds
  }' "$figures"
