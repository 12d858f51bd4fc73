# Helpers for bench/cases/*.sh: timing shell anchors and reading our benchmark binary.

# Best wall time of three runs of a command, in seconds.
seconds() {
  local best="" start end t
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.6f' "$best"
}

# A value of one benchmark of ours: its best real time in seconds over three repetitions
# (as the anchors take the best of three runs), or a named counter of its first run. The name
# may leave out the suffixes Google Benchmark adds for fixed iterations and real time.
#   bench_value FILTER            -> seconds per iteration
#   bench_value FILTER COUNTER    -> the counter's value
bench_value() {
  local reps=3
  [ -n "${2:-}" ] && reps=1
  "$BENCH_BIN" --benchmark_filter="^$1(/iterations:[0-9]+)?(/real_time)?\$" --benchmark_format=json \
    --benchmark_repetitions="$reps" 2>/dev/null |
    python3 -c '
import json, sys
name = sys.argv[1] if len(sys.argv) > 1 else ""
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
if name:
    print(runs[0][name])
else:
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
    print("%.9f" % (min(b["real_time"] for b in runs) * scale))
' "${2:-}"
}

# A time in seconds as it reads best: s, ms or us, four significant figures.
human_time() {
  awk -v t="$1" 'BEGIN {
    if (t >= 1) printf "%.4gs", t; else if (t >= 0.001) printf "%.4gms", t * 1e3; else printf "%.4gus", t * 1e6
  }'
}

# One figure against an anchor: report FIGURE OURS_S ANCHOR_NAME ANCHOR_S LIMIT_RATIO
report() {
  local ratio verdict
  ratio=$(echo "$2 / $4" | bc -l)
  verdict=$([ "$(echo "$ratio <= $5" | bc -l)" = 1 ] && echo ok || echo OVER)
  printf '%-58s %13s %13s %-9s %8.2f <= %s %s\n' "$1" "$(human_time "$2")" "$(human_time "$4")" "($3)" "$ratio" "$5" "$verdict"
}

# One figure against a fixed limit: report_value FIGURE VALUE UNIT LIMIT
report_value() {
  local verdict
  verdict=$([ "$(echo "$2 <= $4" | bc -l)" = 1 ] && echo ok || echo OVER)
  printf '%-58s %11.3f%-2s %23s %8s <= %s%s %s\n' "$1" "$2" "$3" "-" "-" "$4" "$3" "$verdict"
}
