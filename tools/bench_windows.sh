#!/usr/bin/env bash
# The Windows plug-ins beside the Linux ones: the same benchmark rows run by
# qz_bench (default preset) and by qz_bench.exe (win64 preset, under wine) on
# this machine, alternating, and each row's Windows/Linux ratio of medians:
# of the whole render, and of the effect's own work (outside the host's
# services) where the row measures it.
#
#   tools/bench_windows.sh [--filter REGEX] [--repetitions N] [--limit R] [--no-build]
#
# --limit R makes the script fail when a row's ratio exceeds R (e.g. 1.15): the
# own-work ratio where there is one, else the whole render's. The Platform rows
# (a fresh buffer, a copy, a worker launch) are shown beside them, not judged.
# The tables land in out/bench/windows/ (both programs' JSON and ratios.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

filter='^(Platform|Copy|Smoothing|Diffusion|Gradation|PseudoShading|ColorChange|Keying|NoiseCut|ExpandRegion|BandingReducer|CustomMask|Scroll|Blur|FastBlur)/'
repetitions=3
limit=
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --filter) filter="$2"; shift 2 ;;
    --repetitions) repetitions="$2"; shift 2 ;;
    --limit) limit="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "bench_windows: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  for preset in default win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target qz_bench
  done
fi

out=out/bench/windows
mkdir -p "$out"
linux=build/default/bench/qz_bench
windows=build/win64/bench/qz_bench.exe
# Rounds of each program in turn, so that a change of the machine's load
# between the two shows in both rather than in one.
args=(--benchmark_filter="$filter" --benchmark_format=json --benchmark_repetitions=1)
for ((round = 1; round <= repetitions; ++round)); do
  echo "bench_windows: round $round of $repetitions" >&2
  "$linux" "${args[@]}" >"$out/linux.$round.json"
  (cd build/win64 && ../../cmake/wine-run.sh bench/qz_bench.exe "${args[@]}") | tr -d '\r' >"$out/windows.$round.json"
done

python3 - "$out" "$repetitions" "${limit:-0}" <<'PY'
import json, statistics, sys
out, rounds, limit = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
MS = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}

def medians(system):
    whole, own = {}, {}
    for r in range(1, rounds + 1):
        with open(f"{out}/{system}.{r}.json") as f:
            for row in json.load(f)["benchmarks"]:
                if row.get("run_type") == "aggregate" or row.get("error_occurred"):
                    continue
                name = row["run_name"].removesuffix("/real_time")
                whole.setdefault(name, []).append(row["real_time"] * MS[row["time_unit"]])
                if "own_ms" in row:
                    own.setdefault(name, []).append(row["own_ms"])
    return ({n: statistics.median(t) for n, t in whole.items()},
            {n: statistics.median(t) for n, t in own.items()})

(lin, lin_own), (win, win_own) = medians("linux"), medians("windows")
lines = [f"{'benchmark':40} {'linux ms':>9} {'windows ms':>10} {'ratio':>6} {'own ratio':>9}"]
worst, over = 0.0, []
for name in lin:
    if name not in win:
        continue
    ratio = win[name] / lin[name]
    # The plug-in's own work where the row measures it: in the compositing
    # host the blur, sampling and copies are the host's, not ours.
    own = win_own[name] / lin_own[name] if lin_own.get(name) and name in win_own else None
    judged = own if own is not None else ratio
    # The Platform rows show what the system charges; they are not ours to judge.
    if not name.startswith("Platform/"):
        worst = max(worst, judged)
        if limit and judged > limit:
            over.append(name)
    lines.append(f"{name:40} {lin[name]:9.2f} {win[name]:10.2f} {ratio:6.2f} " + (f"{own:9.2f}" if own is not None else f"{'':9}"))
lines.append(f"worst ratio (own work where measured) {worst:.2f}")
text = "\n".join(lines)
print(text)
with open(f"{out}/ratios.txt", "w") as f:
    f.write(text + "\n")
if over:
    print(f"bench_windows: above {limit}: {', '.join(over)}", file=sys.stderr)
    sys.exit(1)
PY
