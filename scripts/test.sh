#!/usr/bin/env bash
# Builds everything and runs every test: the release build, once more under
# a locale that writes numbers with a decimal comma, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a
# short, fixed time over its seed corpus and the inputs of past faults.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

echo "== release build"
ctest --preset release -j "$(nproc)"

# Every number the programs write keeps the point whatever the locale; Qt's
# application object takes the locale from the environment.
echo "== release build under LC_ALL=de_DE.UTF-8"
LC_ALL=de_DE.UTF-8 ctest --preset release -j "$(nproc)"

echo "== sanitizer build"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"

echo "== fuzz targets, ${FUZZ_SECONDS:=20} s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
targets=(conversions_fuzz command_line_fuzz run_fuzz measured_spectrum_fuzz parameter_file_fuzz)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  inputs=("fuzz/corpus/$target")
  if [ -d "fuzz/regressions/$target" ]; then inputs+=("fuzz/regressions/$target"); fi
  # New inputs go to the scratch folder; the repository's corpus stays as it is.
  "build-fuzz/fuzz/$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
    -artifact_prefix="$scratch/$target-" "$scratch/$target" "${inputs[@]}" >"$scratch/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$target: $(awk '/stat::number_of_executed_units/ {print $2}' "$scratch/$target.log") inputs, no fault"
  else
    echo "$target: FAULT"
    tail -n 40 "$scratch/$target.log"
    failed=1
  fi
done
exit "$failed"
