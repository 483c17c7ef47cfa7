# Sourced by scripts/test: its runs of CTest, with $jobs (parallel tests)
# and the array pattern (-R PATTERN, or empty) set by the caller. A test
# that fails shows its whole output, so that a run's log says why.

run_ctest() {  # preset [ctest options]
  local preset="$1"
  shift
  echo "== test: $preset"
  ctest --preset "$preset" -j "$jobs" --output-on-failure "${pattern[@]}" "$@" </dev/null 9>&-
}

# The Windows tests. Those labelled test_runs start test runs of their own,
# whose ctest writes this build's test logs too: they run first, alone, so
# that the logs left are the other tests'.
run_windows_tests() {
  local status=0 ran=0 group listed
  for group in -L -LE; do
    # The listing is read whole before it is searched: grep -q stopping at
    # the first match would end ctest with a broken pipe, and under pipefail
    # a long listing would then read as none.
    listed="$(ctest --preset windows -N "$group" '^test_runs$' "${pattern[@]}" </dev/null 2>/dev/null)"
    grep -q '^ *Test *#' <<<"$listed" || continue
    ran=1
    run_ctest windows "$group" '^test_runs$' || status=1
  done
  # None selected: ctest says so and fails.
  [ "$ran" -eq 1 ] || run_ctest windows || status=1
  return "$status"
}
