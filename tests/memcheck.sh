#!/usr/bin/env bash
# Runs the program under valgrind's memcheck on successes and on every kind of
# failure: an invalid read or write, a use of uninitialised memory, or a block
# lost at exit (definitely or indirectly) makes valgrind end with 99, and any
# run whose status is not the expected one fails the check.
#
# Usage: memcheck.sh VALGRIND PERMULEX
set -u
valgrind=$1
program=$2

# Runs go four at a time; each leaves its status and valgrind's report in
# the scratch directory, judged once all have ended.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
runs=0
expected=()
described=()

# check STATUS ARGUMENTS...: one run, expecting exit status STATUS.
check() {
    local run=$runs
    expected[$run]=$1
    shift
    described[$run]=$(printf ' [%.60s]' "$@")
    (
        "$valgrind" --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect \
            --error-exitcode=99 "$program" "$@" >/dev/null 2>"$scratch/$run.log"
        echo $? >"$scratch/$run.status"
    ) &
    runs=$((runs + 1))
    if [ $((runs % 4)) -eq 0 ]; then
        wait
    fi
}

long=$(head -c 20000 /dev/zero | tr '\0' '7')
deep=$(printf '(%.0s' $(seq 1 300))7$(printf ')%.0s' $(seq 1 300))

# Results, the zero result, division by zero, joined and quiet runs.
check 0 'binomial(10,3)' + '2*3'
check 0 -q 'factorial(5)'
check 0 5-5
check 0 7/0
check 0 -q -- 7 '' '*' 6
check 0 'permutations(20,10)/binomial(100,50)+1'
check 0 "$deep"
# Large values through the faster multiplication, division and conversion.
check 0 -q 'factorial(8000)'
check 0 -q 'binomial(3000,1500)'
check 0 -q "${long}*${long}/${long}1+${long}"
# Syntax errors, a range error, a negative difference, left-over text, the
# empty text, the nesting limit.
check 1 '1+'
check 1 'factorial(2+3)'
check 1 'binomial(3,5)'
check 1 '2-5+10'
check 1 "${long}-${long}1"
check 1 '5 + 3'
check 1 -q ''
check 1 -q
check 1 "$(printf '(%.0s' $(seq 1 10001))"
# The screens and the command-line errors end through exit().
check 0 -V
check 0 -L
check 0 -h
check 1
check 1 -x
check 1 -5

wait
failures=0
for ((run = 0; run < runs; run++)); do
    status=$(cat "$scratch/$run.status" 2>/dev/null || echo none)
    if [ "$status" != "${expected[$run]}" ]; then
        failures=$((failures + 1))
        echo "FAILED (status $status, expected ${expected[$run]}): permulex${described[$run]}"
        head -c 2000 "$scratch/$run.log"
        echo
    fi
done
echo "$runs runs under memcheck, $failures failed"
[ "$failures" -eq 0 ]
