#!/bin/sh
# The out-of-memory path of the Windows program, checked under wine.
#   message_box.sh RUNNER
# With the data segment of the wine process capped at 96 MB,
# binomial(2147483647,1073741823), whose prime sieve alone takes 128 MB,
# cannot get its memory. The program must then show the arithmetic's message
# in a message box with no owner, the caption "Quindle Error" and the error
# icon (MB_ICONERROR, 0x10), write nothing on standard output, and end with
# status 1. Without a display MessageBoxA returns at once; wine's relay trace
# (on standard error) shows the call and its arguments.
set -u
runner=$1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

(
  ulimit -d 98304
  PERMULEX_WINEDEBUG=+relay exec "$runner" 'binomial(2147483647,1073741823)'
) >"$out" 2>"$err"
status=$?

failed=0
if [ "$status" -ne 1 ]; then
  echo "exit status $status, expected 1" >&2
  failed=1
fi
if [ -s "$out" ]; then
  echo "standard output not empty:" >&2
  head -c 300 "$out" >&2
  failed=1
fi
box='Call user32\.MessageBoxA\(0+,[0-9a-f]+ "[A-Za-z_]+: [A-Za-z ]+ memory\.",[0-9a-f]+ "Quindle Error",0*10\)'
calls=$(grep -a -c 'Call user32\.MessageBox' "$err")
if [ "$calls" -ne 1 ] || ! grep -a -q -E "$box" "$err"; then
  echo "expected one call MessageBoxA(NULL, \"<routine>: ... memory.\", \"Quindle Error\", MB_ICONERROR); the trace has:" >&2
  grep -a 'MessageBox\|^wine:' "$err" | head -5 >&2
  failed=1
fi
if [ "$failed" -eq 0 ]; then
  grep -a -o -E "$box" "$err"
fi
exit "$failed"
