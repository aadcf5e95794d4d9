#!/usr/bin/env python3
"""Deep nesting under several stack sizes, the whole program as a user runs it.

Each run limits the program's stack the way `ulimit -s` does (setrlimit in
the child before it starts the program). For every size, texts nested to a
range of depths must either print the right value or end with exactly the
nesting message, status 1 and nothing on standard output; a signal or any
other outcome fails the test. Along the depths the outcome switches from
values to the message once, and bisection finds where: for plain nesting,
for an innermost expression doing real work (factorials, a binomial, a
division and a product of long literals), and for that work inside levels
that each hold a value. The evaluation runs on a stack of its own, the same
size whatever the limit, so the deepest depth is the full limit of 10,000
levels on every size.
Values are checked against Python's integers.

Usage: e2e_nesting.py --binary PATH
"""

import argparse
import math
import resource
import subprocess
import sys

sys.set_int_max_str_digits(0)

LIMIT = 10000  # the nesting limit on a stack large enough for it
TOO_DEEP = b"Expression nested too deeply: "

# (stack size in KiB, the least deepest depth accepted there). The floors
# hold for every build the tests run in, AddressSanitizer's larger frames
# included: its 4 MB take 10,000 levels of 280 bytes.
SIZES = [(256, LIMIT), (1024, LIMIT), (8192, LIMIT)]

# Depths tried on every size, those whose text stays within what the system
# lets a program's arguments take on a 256 KiB stack (128 KiB, the
# environment included).
PROBES = [1, 100, 1000, 1600, 5000, 7000, LIMIT, LIMIT + 1, 20000, 40000]
MAX_TEXT = 100_000

LITERAL = "".join(str((7 * i * i + 3) % 10) for i in range(4000)) + "1"
HEAVY = ("factorial(3000)/factorial(2990)*binomial(2000,1000)+" + LITERAL + "*" + LITERAL +
         "/factorial(300)")
HEAVY_VALUE = (math.factorial(3000) // math.factorial(2990) * math.comb(2000, 1000) +
               int(LITERAL) * int(LITERAL) // math.factorial(300))


def nested(depth, inner):
    return "(" * depth + inner + ")" * depth


def chained(depth, inner):
    return "1+(" * depth + inner + ")" * depth


# The forms of text bisected on every size: (name, text at a depth, value at
# a depth). A longer text leaves less of the stack to the program (the
# arguments are stored on it), so each form has its own deepest depth.
FORMS = [
    ("plain", lambda d: nested(d, "1"), lambda d: 1),
    ("work inside", lambda d: nested(d, HEAVY), lambda d: HEAVY_VALUE),
    ("levels holding values", lambda d: chained(d, HEAVY), lambda d: d + HEAVY_VALUE),
]


def run(binary, kib, text):
    """(status, stdout, stderr) of `permulex -q text` on a stack of kib KiB."""
    def limit_stack():
        hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
        resource.setrlimit(resource.RLIMIT_STACK, (kib * 1024, hard))
    done = subprocess.run([binary, "-q", text], capture_output=True, preexec_fn=limit_stack,
                          timeout=120)
    return done.returncode, done.stdout, done.stderr


class Checker:
    def __init__(self, binary):
        self.binary = binary
        self.failures = 0

    def fail(self, message):
        self.failures += 1
        print("FAIL " + message)

    def outcome(self, kib, name, text, value):
        """True when the text evaluated to value, False when it was refused
        with the nesting message; None (a failure) for anything else."""
        status, out, err = run(self.binary, kib, text)
        if status == 0 and out == str(value).encode() + b"\n" and err == b"":
            return True
        refused = TOO_DEEP + b"Invalid expression: '" + text.encode() + b"'\n"
        if status == 1 and out == b"" and err == refused:
            return False
        self.fail(f"{kib} KiB, {name}, {len(text)} characters: status {status}, "
                  f"stdout {out[:40]!r}, stderr {err[:80]!r}")
        return None

    def deepest(self, kib, name, text, value):
        """The deepest depth of a form that evaluates, checking every probe
        and every step of the bisection; None after a failure."""
        seen = [(d, self.outcome(kib, name, text(d), value(d))) for d in PROBES
                if len(text(d)) <= MAX_TEXT]
        if any(ok is None for _, ok in seen):
            return None
        accepted = [d for d, ok in seen if ok]
        refused = [d for d, ok in seen if not ok]
        if not accepted or not refused or max(accepted) > min(refused):
            self.fail(f"{kib} KiB, {name}: values and the message do not switch once: {seen}")
            return None
        low, high = max(accepted), min(refused)  # low evaluates, high is refused
        while high - low > 1:
            middle = (low + high) // 2
            ok = self.outcome(kib, name, text(middle), value(middle))
            if ok is None:
                return None
            if ok:
                low = middle
            else:
                high = middle
        return low

    def size(self, kib, floor):
        for name, text, value in FORMS:
            deepest = self.deepest(kib, name, text, value)
            if deepest is None:
                continue
            print(f"{kib} KiB, {name}: {deepest} levels")
            if deepest < floor:
                self.fail(f"{kib} KiB, {name}: only {deepest} levels, expected {floor} or more")
            if kib * 1024 >= 8 << 20 and deepest != LIMIT:
                self.fail(f"{kib} KiB, {name}: the limit is {deepest}, not {LIMIT}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()

    hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
    checker = Checker(args.binary)
    tried = 0
    for kib, floor in SIZES:
        if hard != resource.RLIM_INFINITY and kib * 1024 > hard:
            print(f"{kib} KiB: above the hard stack limit here, skipped")
            continue
        checker.size(kib, floor)
        tried += 1
    if tried == 0:
        print("FAIL: no stack size could be tried")
        return 1
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
