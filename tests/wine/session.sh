#!/bin/sh
# The wine session shared by the tests of the Windows program.
#   session.sh start WINESERVER PREFIX RUNNER ARCH
#     creates the prefix if need be, starts a wineserver that stays until it
#     is told to stop, and runs the program once (the first start in a new
#     prefix sets the prefix up, which takes several seconds).
#   session.sh stop WINESERVER PREFIX RUNNER ARCH
#     ends the wineserver and every wine process of the prefix.
set -eu
action=$1
wineserver=$2
WINEPREFIX=$3
runner=$4
WINEARCH=$5  # win32 or win64
WINEDEBUG=-all
export WINEPREFIX WINEARCH WINEDEBUG

case $action in
start)
  # A server left over from an interrupted run holds on to the old state.
  "$wineserver" -k 2>/dev/null || true
  mkdir -p "$WINEPREFIX"
  # The server outlives this script: it must not hold the test's output
  # open, or the test would not end.
  "$wineserver" -p </dev/null >/dev/null 2>&1
  # Setting up a prefix writes notes on standard error; the tests judge
  # the output, this only that wine can run the program at all.
  if ! "$runner" -q 1 >/dev/null 2>&1; then
    echo "permulex.exe -q 1 did not run under wine:" >&2
    "$runner" -q 1 >&2 || true
    "$wineserver" -k 2>/dev/null || true
    exit 1
  fi
  ;;
stop)
  "$wineserver" -k 2>/dev/null || true
  ;;
*)
  echo "usage: session.sh start|stop WINESERVER PREFIX RUNNER ARCH" >&2
  exit 2
  ;;
esac
