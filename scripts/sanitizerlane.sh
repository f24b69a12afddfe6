#!/usr/bin/env bash
# Runs a command in the sanitizer lane: every program it starts, and every program those start,
# reports to files of a folder of the run's own, whatever it does with its standard error, and
# ends with status 86 on a report, which no program of ours uses. Fails when the command fails,
# when any program left a report, when a report could not be written or read, and when any
# program was ended by the sanitizers whatever became of its report; prints every report and
# every warning.
#
#   scripts/sanitizerlane.sh <command> [arguments...]
set -uo pipefail
reports=$(mktemp -d) || {
  echo "sanitizerlane.sh: cannot make a folder for the sanitizers' reports" >&2
  exit 1
}
trap 'rm -rf "$reports"' EXIT
# A program that preloads a library of its own (the NFS lock rule) puts it before the
# run-time: allowed.
export ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:verify_asan_link_order=0:exitcode=86:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:exitcode=86:log_path=$reports/ubsan"
# Every program the sanitizers end makes the empty file ended.<pid> here (cmake/sanitize/reports.cpp).
export GN_SANITIZER_ENDED="$reports/ended"
"$@"
status=$?
failed() {
  echo "sanitizerlane.sh: $*" >&2
  status=1
}
# A report fails the run; a warning alone (a program that ends on a stack of its own making, a
# child of clone) is shown. An empty file is a report or warning the run-time could not write.
declare -A shown=()
for report in "$reports"/*; do
  [[ -e "$report" ]] || continue
  name=$(basename "$report")
  [[ "$name" == ended.* ]] && continue
  if [[ ! -s "$report" ]]; then
    failed "the sanitizers' report $name is empty: they could not write it (is its file system full?)"
    continue
  fi
  grep -qE "ERROR: [A-Za-z]+Sanitizer|runtime error:" "$report"
  case $? in
    0)
      failed "the sanitizers reported ($name):"
      shown[${name##*.}]=1
      ;;
    1) echo "sanitizerlane.sh: the sanitizers warned ($name):" >&2 ;;
    *)
      failed "the sanitizers' report $name cannot be read"
      continue
      ;;
  esac
  cat "$report" >&2
done
for record in "$reports"/ended.*; do
  [[ -e "$record" ]] || continue
  pid=${record##*.}
  if [[ -n "${shown[$pid]:-}" ]]; then
    failed "program $pid was ended by the sanitizers (its report is above)"
  else
    failed "program $pid was ended by the sanitizers, and no report of it could be read"
  fi
done
# Naming a file is all a record takes: where the folder cannot take one more, a program's report
# and its record may both be lost.
if ! : 2>/dev/null >"$reports/.room"; then
  failed "the folder of the sanitizers' reports takes no new file: a program's report, and its record of being ended by them, may be lost"
fi
exit $status
