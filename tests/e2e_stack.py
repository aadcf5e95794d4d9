#!/usr/bin/env python3
"""The whole program on small stacks: never a signal, one outcome per command.

Each run limits the program's stack the way `ulimit -s` does (setrlimit in
the child before it starts the program). The texts are long literals, long
runs of blanks, large functions and products at depth 0 and at the deepest
level, and nesting one level too deep. For each text the least limit (in
steps of 4 KiB) on which the program starts with arguments that long is
found first: the least one on which `permulex -V TEXT`, the same length of
arguments, prints the version screen three times in a row. Below it the
system's loader fails before the program runs. The text is then run on limits
from a little above that (the system places the stack's top up to 8 KiB
lower in some runs than in others) up to 8 MiB, each limit several times:
every run must end with the text's value or the nesting message, status 0
or 1, and all runs of one text must give the same outcome.

Values are checked by their residues modulo a few primes against Python's
integers (Python's own decimal conversion of a million digits takes
seconds); the result lines are also compared whole between runs.

Usage: e2e_stack.py --binary PATH [--windows] [--quick]
  --quick: three limits, twice each (for the sanitizers' slower builds).
  --windows: the binary runs the Windows program under wine, whose stack the
  limit does not govern (the program's header sets the main thread's
  reserve); every text runs once per repeat with no limit, and the texts
  stay within Windows' command line of 32,767 characters.
"""

import argparse
import math
import resource
import subprocess
import sys

TOO_DEEP = b"Expression nested too deeply: "
PRIMES = [1_000_000_007, 998_244_353, 2_147_483_647]
LIMIT = 10000  # the nesting limit

sys.set_int_max_str_digits(0)


def residues_of_text(digits):
    rest = [0] * len(PRIMES)
    for at in range(0, len(digits), 9):
        chunk = digits[at:at + 9]
        scale = 10 ** len(chunk)
        value = int(chunk)
        rest = [(r * scale + value) % p for r, p in zip(rest, PRIMES)]
    return rest


def residues_of_value(value):
    return [value % p for p in PRIMES]


def literal(n, seed):
    digits = "".join(str((seed * i * i + 7 * i + 3) % 10) for i in range(n))
    return "1" + digits[1:]


def nested(depth, inner):
    return "(" * depth + inner + ")" * depth


def texts(windows):
    """(name, text, value; None where the nesting message is the outcome)."""
    a = literal(5000, 7)
    b = literal(5000, 11)
    product = f"{a}*{b}"
    product_value = int(a) * int(b)
    f200k = math.factorial(200000)
    cases = [
        ("factorial(1000)", "factorial(1000)", math.factorial(1000)),
        ("two 5,000-digit literals", product, product_value),
        ("factorial(200000)", "factorial(200000)", f200k),
        ("1175 levels around factorial(200000)", nested(1175, "factorial(200000)"), f200k),
        ("deepest level: factorial(200000)", nested(LIMIT, "factorial(200000)"), f200k),
        ("deepest level: the product", nested(LIMIT, product), product_value),
        ("one level too deep", nested(LIMIT + 1, "1"), None),
    ]
    if windows:
        long_literal = literal(30000, 3)
        cases += [
            ("30,000-digit literal", long_literal, int(long_literal)),
            ("20,000 blanks and 10,000 digits", " " * 20000 + literal(10000, 5),
             int(literal(10000, 5))),
        ]
    else:
        long_literal = literal(110000, 3)
        cases += [
            ("110,000-digit literal", long_literal, int(long_literal)),
            ("100,000 blanks and 10,000 digits", " " * 100000 + literal(10000, 5),
             int(literal(10000, 5))),
            ("deepest level: 50,000 blanks and 5,000 digits",
             nested(LIMIT, " " * 50000 + literal(5000, 13)), int(literal(5000, 13))),
        ]
    return cases


def run(binary, args, kib):
    """(status, stdout, stderr) of the program on a stack of kib KiB (None:
    as it is); a signal shows as 128 + its number. None when the system
    refuses to start it (arguments too long for the stack)."""
    def limit_stack():
        hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
        resource.setrlimit(resource.RLIMIT_STACK, (kib * 1024, hard))
    try:
        done = subprocess.run([binary] + args, capture_output=True, timeout=300,
                              preexec_fn=limit_stack if kib is not None else None)
    except OSError:
        return None
    status = done.returncode if done.returncode >= 0 else 128 - done.returncode
    return status, done.stdout, done.stderr


def least_start(binary, text, hard):
    """The least limit in KiB on which `-V text` shows the version screen
    three times in a row; None when none up to 8 MiB does."""
    kib = 8
    while kib <= 8192 and (hard == resource.RLIM_INFINITY or kib * 1024 <= hard):
        shown = [run(binary, ["-V", text], kib) for _ in range(3)]
        if all(o is not None and o[1].startswith(b"Permulex ") for o in shown):
            return kib
        kib += 4
    return None


def describe(outcome):
    if outcome is None:
        return "the system did not start it"
    status, out, err = outcome
    return f"status {status}, stdout {out[:40]!r} ({len(out)} bytes), stderr {err[:80]!r}"


def judge(outcome, text, value, expected):
    """None when the outcome is the right one, else what is wrong."""
    if outcome is None:
        return describe(outcome)
    status, out, err = outcome
    if value is None:
        refused = TOO_DEEP + b"Invalid expression: '" + text.encode() + b"'\n"
        if (status, out, err) == (1, b"", refused):
            return None
        return "expected the nesting message: " + describe(outcome)
    if status != 0 or err != b"" or not out.endswith(b"\n"):
        return "expected the value: " + describe(outcome)
    digits = out[:-1].decode("ascii", "replace")
    if not digits.isdigit() or residues_of_text(digits) != expected:
        return "wrong value: " + describe(outcome)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()

    hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
    failures = 0
    for name, text, value in texts(args.windows):
        expected = residues_of_value(value) if value is not None else None
        if args.windows:
            limits, start = [None] * 3, None
        else:
            start = least_start(args.binary, text, hard)
            if start is None:
                print(f"FAIL {name}: the program does not start with its arguments")
                failures += 1
                continue
            tried = [start + 8, start + 12, start + 16, start + 32, start + 64, 256, 1024, 8192]
            if args.quick:
                tried = [start + 8, start + 64, 8192]
            limits = sorted({k for k in tried if k >= start + 8 and k <= 8192 and
                             (hard == resource.RLIM_INFINITY or k * 1024 <= hard)})
            # The least limits three times each, the others twice.
            limits = [k for k in limits
                      for _ in range(3 if k <= start + 16 and not args.quick else 2)]
        outcomes = {}  # outcome: the limits it was seen on
        for kib in limits:
            outcomes.setdefault(run(args.binary, ["-q", text], kib), []).append(kib)
        for outcome, seen in outcomes.items():
            wrong = judge(outcome, text, value, expected)
            if wrong is not None:
                print(f"FAIL {name}, stack of {sorted(set(seen))} KiB: {wrong}")
                failures += 1
        if len(outcomes) > 1:
            print(f"FAIL {name}: {len(outcomes)} different outcomes over the runs")
            failures += 1
        where = "no limit (wine)" if args.windows else f"starts on {start} KiB"
        print(f"{name}: {where}, {len(limits)} runs, "
              f"{'the value' if value is not None else 'the nesting message'} in each")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
