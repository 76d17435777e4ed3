#!/usr/bin/env bash
# Fuzzing campaign: bench/fuzz.sh [--runs N] [MINUTES] [TARGET...]
# Builds build-fuzz/ (scripts/fuzz-replay.sh, which also replays the seeds),
# then runs each fuzz target, one after the other on one core, for MINUTES
# (default 10) from its seed corpus and dictionary, or until N executions
# when --runs is given and they come first, and prints per target:
# executions, executions per second, coverage features, corpus size and
# findings. The growing corpora stay in build-fuzz/campaign/<target>/corpus,
# findings (crash-, leak-, timeout-, oom- inputs) in .../findings; a later run
# goes on from them. Exit status 1 when any target found something.
#
# A target runs in rounds of at most ROUND_RUNS executions, each a fresh
# process that starts from the corpus grown so far: what a library keeps for
# good (zziplib 0.13.80 loses a name buffer on some cut archives, about
# 4 KB per execution of the zip walk on average) is given back between
# rounds instead of piling up to libFuzzer's 2 GB limit (ROUND_RUNS, default
# 250,000: about 1 GB at that rate).
set -euo pipefail
cd "$(dirname "$0")/.."
runs_goal=()
if [ "${1:-}" = --runs ]; then
  runs_goal=(-runs="$2")
  shift 2
fi
minutes=${1:-10}
shift || true
# Fractions of a minute are fine; libFuzzer takes whole seconds, 0 would mean
# "no end".
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60); print (s > 0 ? s : 1) }')
bash scripts/fuzz-replay.sh >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  mapfile -t targets < <(cd fuzz/targets && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||')

# The last status line's "name: value" of libFuzzer's output.
stat_of() { grep -E '^#[0-9]+' "$2" | tail -n 1 | grep -oE "$1: [0-9]+" | grep -oE '[0-9]+$' || echo 0; }
final_of() { grep -E "^stat::$1:" "$2" | head -n 1 | grep -oE '[0-9]+$' || echo 0; }

printf '%-26s %8s %12s %9s %9s %7s %9s\n' target minutes executions exec/s features corpus findings
round_runs=${ROUND_RUNS:-250000}
status=0
for target in "${targets[@]}"; do
  work=build-fuzz/campaign/$target
  mkdir -p "$work/corpus" "$work/findings"
  dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  log=$work/last-run.log
  round_log=$work/round.log
  : >"$log"
  start=$(date +%s)
  runs=0
  while :; do
    left=$((seconds - ($(date +%s) - start)))
    goal=$round_runs
    if [ ${#runs_goal[@]} -gt 0 ]; then
      wanted=$((${runs_goal[0]#-runs=} - runs))
      [ "$wanted" -lt "$goal" ] && goal=$wanted
    fi
    [ "$left" -gt 0 ] && [ "$goal" -gt 0 ] || break
    found=0
    build-fuzz/"$target" -max_total_time="$left" -runs="$goal" -print_final_stats=1 \
      -artifact_prefix="$work/findings/" "${dict[@]}" \
      "$work/corpus" "fuzz/corpus/$target" >"$round_log" 2>&1 || found=1
    cat "$round_log" >>"$log"
    runs=$((runs + $(final_of number_of_executed_units "$round_log")))
    [ "$found" -eq 0 ] || { status=1; break; }
  done
  elapsed=$(($(date +%s) - start))
  findings=$(find "$work/findings" -type f | wc -l)
  [ "$findings" -eq 0 ] || status=1
  printf '%-26s %8s %12d %9d %9d %7d %9d\n' "$target" "$(awk "BEGIN{printf \"%.1f\", $elapsed/60}")" \
    "$runs" "$((runs / (elapsed > 0 ? elapsed : 1)))" "$(stat_of ft "$round_log")" \
    "$(find "$work/corpus" -type f | wc -l)" "$findings"
done
exit $status
