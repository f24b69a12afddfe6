#!/usr/bin/env bash
# Runs a command in the sanitizer lane: every program it starts, and every program those start,
# reports to files of a folder of the run's own, whatever it does with its standard error, and
# ends with status 86 on a report, which no program of ours uses. Fails when the command fails
# or when any program left a report; prints every report and every warning.
#
#   scripts/sanitizerlane.sh <command> [arguments...]
set -uo pipefail
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# A program that preloads a library of its own (the NFS lock rule) puts it before the
# run-time: allowed.
export ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:verify_asan_link_order=0:exitcode=86:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:exitcode=86:log_path=$reports/ubsan"
"$@"
status=$?
# A report fails the run; a warning alone (a program that ends on a stack of its own making, a
# child of clone) is shown.
for report in "$reports"/*; do
  [[ -e "$report" ]] || continue
  if grep -qE "ERROR: [A-Za-z]+Sanitizer|runtime error:" "$report"; then
    echo "sanitizerlane.sh: the sanitizers reported ($(basename "$report")):" >&2
    status=1
  else
    echo "sanitizerlane.sh: the sanitizers warned ($(basename "$report")):" >&2
  fi
  cat "$report" >&2
done
exit $status
