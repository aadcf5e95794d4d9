#!/usr/bin/env python3
"""Random differential test of the whole program against Python's integers.

Generates expressions from the grammar (and damaged variants of them), splits
each into command-line arguments at random places, runs the real binary and
compares its whole standard output, standard error and exit status with what
an independent evaluator over Python integers expects.

The evaluator below follows the program's rules: left to right, '*' and '/'
before '+' and '-', each operator applied as soon as its right operand is
read; x / 0 = 0; a difference with the larger right operand fails at once;
blanks (space, tab, CR, LF) only before a literal's digits; function
arguments written as strtol reads them (C white space, one sign); the name
runs to the first '(' anywhere after it and is factorial, binomial or
permutations in any ASCII case; factorial ignores a second argument; n < 0,
n outside the 32-bit signed range, or (binomial, permutations) a missing or
negative k or one outside that range fails.

Usage: e2e_random.py --binary PATH [--seed N] [--count N]
The seed defaults to PERMULEX_SEED from the environment, else 20261222.
"""

import argparse
import math
import os
import random
import subprocess
import sys

INT_MAX = 2**31 - 1
INT_MIN = -2**31

LITERAL_BLANKS = b" \t\r\n"
C_SPACE = b" \t\n\v\f\r"

NEGATIVE = b"Result cannot be negative: "


# The most multiplications a function call may take (n of a factorial, the
# shorter product of a binomial, k of permutations); damaged texts can ask for
# far more, and such texts are replaced by fresh ones.
WORK_LIMIT = 5000


class TooCostly(Exception):
    pass


class Failure(Exception):
    """A failed evaluation; `message` is what the evaluator itself printed."""

    def __init__(self, message=b""):
        super().__init__()
        self.message = message


class Evaluator:
    def __init__(self, text):
        self.text = text
        self.at = 0

    def peek(self):
        return self.text[self.at] if self.at < len(self.text) else 0

    def expression(self):
        value = self.term()
        while self.peek() in (ord("+"), ord("-")):
            operator = self.peek()
            self.at += 1
            operand = self.term()
            if operator == ord("+"):
                value += operand
            else:
                if operand > value:
                    raise Failure(NEGATIVE)
                value -= operand
        return value

    def factor(self):
        c = self.peek()
        if c == ord("("):
            self.at += 1
            value = self.expression()
            if self.peek() != ord(")"):
                raise Failure()
            self.at += 1
            return value
        if (ord("a") <= c <= ord("z")) or (ord("A") <= c <= ord("Z")):
            return self.function()
        return self.literal()

    def term(self):
        value = self.factor()
        while self.peek() in (ord("*"), ord("/")):
            operator = self.peek()
            self.at += 1
            operand = self.factor()
            if operator == ord("*"):
                value *= operand
            else:
                value = value // operand if operand != 0 else 0
        return value

    def literal(self):
        at = self.at
        while at < len(self.text) and self.text[at] in LITERAL_BLANKS:
            at += 1
        start = at
        while at < len(self.text) and 0x30 <= self.text[at] <= 0x39:
            at += 1
        if at == start:
            raise Failure()
        self.at = at
        return int(self.text[start:at])

    def integer(self):
        """strtol in base 10: returns the value, or None when nothing was read.
        A value outside the 32-bit signed range is returned as it is."""
        at = self.at
        while at < len(self.text) and self.text[at] in C_SPACE:
            at += 1
        sign = 1
        if at < len(self.text) and self.text[at] in b"+-":
            if self.text[at] == ord("-"):
                sign = -1
            at += 1
        start = at
        while at < len(self.text) and 0x30 <= self.text[at] <= 0x39:
            at += 1
        if at == start:
            return None
        self.at = at
        return sign * int(self.text[start:at])

    def function(self):
        paren = self.text.find(b"(", self.at)
        if paren < 0:
            raise Failure()
        name = self.text[self.at:paren].lower()
        if name not in (b"factorial", b"binomial", b"permutations"):
            raise Failure()
        self.at = paren + 1
        n = self.integer()
        if n is None or self.peek() not in (ord(","), ord(")")):
            raise Failure()
        k = -1
        if self.peek() == ord(","):
            self.at += 1
            k = self.integer()
            if k is None or self.peek() != ord(")"):
                raise Failure()
        self.at += 1
        if not INT_MIN <= n <= INT_MAX or n < 0:
            raise Failure()
        if name == b"factorial":
            if n > WORK_LIMIT:
                raise TooCostly()
            return math.factorial(n)
        if not INT_MIN <= k <= INT_MAX or k < 0 or k > n:
            raise Failure()
        if name == b"binomial":
            if min(k, n - k) > WORK_LIMIT:
                raise TooCostly()
            return math.comb(n, k)
        if k > WORK_LIMIT:
            raise TooCostly()
        return math.perm(n, k)


def expected_run(text, quiet):
    """(stdout, stderr, status) of the program on the joined text."""
    evaluator = Evaluator(text)
    try:
        value = evaluator.expression()
    except Failure as failure:
        return b"", failure.message + b"Invalid expression: '" + text + b"'\n", 1
    if evaluator.at != len(text):
        return b"", b"Invalid expression: '" + text + b"'\n", 1
    echo = b"" if quiet else text + b"="
    return echo + str(value).encode() + b"\n", b"", 0


# ---------------------------------------------------------------------------
# Generation
# ---------------------------------------------------------------------------

def random_literal(rng):
    shape = rng.random()
    if shape < 0.15:
        digits = "0"
    elif shape < 0.55:
        digits = str(rng.randint(0, 50))
    elif shape < 0.8:
        digits = str(rng.randint(0, 2**rng.choice((31, 32, 33, 63, 64, 65)) + 1))
    else:
        digits = str(rng.randint(1, 9)) + "".join(
            rng.choice("0123456789") for _ in range(rng.randint(10, 300)))
    if rng.random() < 0.1:
        digits = "0" * rng.randint(1, 12) + digits
    blanks = ""
    if rng.random() < 0.1:
        blanks = "".join(rng.choice(" \t\r\n") for _ in range(rng.randint(1, 3)))
    return blanks + digits


def random_argument(rng, small):
    """An integer argument, now and then one at or beyond either end of the
    32-bit signed range."""
    shape = rng.random()
    sign = ""
    if shape < 0.75:
        digits = str(rng.randint(0, small))
    elif shape < 0.85:
        digits = str(rng.choice((INT_MAX, INT_MAX + 1, 2**32, 10**12, 10**30)))
        if rng.random() < 0.4:
            sign = "-"
    elif shape < 0.9:
        sign, digits = "-", str(rng.randint(0, 3))
    else:
        sign, digits = "+", str(rng.randint(0, small))
    if rng.random() < 0.05:
        digits = "0" * rng.randint(1, 12) + digits
    text = sign + digits
    if rng.random() < 0.1:
        text = rng.choice((" ", "\t", "\v", "\f", "  ")) + text
    return text


def random_name(rng, name):
    if rng.random() < 0.3:
        return "".join(c.upper() if rng.random() < 0.5 else c for c in name)
    return name


def random_function(rng):
    choice = rng.random()
    if choice < 0.3:
        n = random_argument(rng, 120)
        call = random_name(rng, "factorial") + "(" + n
        if rng.random() < 0.15:
            call += "," + random_argument(rng, 1000)
        return call + ")"
    name = "binomial" if choice < 0.7 else "permutations"
    n_value = rng.randint(0, 400)
    if rng.random() < 0.1:
        # Huge n, tiny k (or k near n for binomial): the 32-bit range and the
        # choice of the shorter product.
        n_text = rng.choice(("2147483647", "99999999999", "2147483648"))
        k_text = str(rng.randint(0, 3))
        if name == "binomial" and rng.random() < 0.5:
            k_text = str(INT_MAX - rng.randint(0, 3))
    else:
        n_text = str(n_value)
        k_value = rng.randint(0, n_value + 3)
        if name == "permutations":
            k_value = min(k_value, 60)
        k_text = str(k_value)
        if rng.random() < 0.1:
            k_text = random_argument(rng, 10)
    if rng.random() < 0.08:
        return random_name(rng, name) + "(" + n_text + ")"  # k missing
    if rng.random() < 0.1:
        n_text = " " + n_text
    return random_name(rng, name) + "(" + n_text + "," + k_text + ")"


def random_expression(rng, depth):
    terms = [random_term(rng, depth) for _ in range(rng.randint(1, 4))]
    text = terms[0]
    for term in terms[1:]:
        text += rng.choice("++-") + term
    return text


def random_term(rng, depth):
    factors = [random_factor(rng, depth) for _ in range(rng.randint(1, 3))]
    text = factors[0]
    for factor in factors[1:]:
        text += rng.choice("**/") + factor
    return text


def random_factor(rng, depth):
    choice = rng.random()
    if choice < 0.15 and depth < 6:
        return "(" + random_expression(rng, depth + 1) + ")"
    if choice < 0.35:
        return random_function(rng)
    return random_literal(rng)


DAMAGE = "0123456789+-*/(),  \tabfxz"


def damaged(rng, text):
    """Inserts, deletes or replaces a few characters."""
    chars = list(text)
    for _ in range(rng.randint(1, 3)):
        action = rng.random()
        at = rng.randint(0, len(chars))
        if action < 0.4:
            chars.insert(at, rng.choice(DAMAGE))
        elif chars and action < 0.7:
            del chars[min(at, len(chars) - 1)]
        elif chars:
            chars[min(at, len(chars) - 1)] = rng.choice(DAMAGE)
    return "".join(chars)


def random_text(rng):
    text = random_expression(rng, 0)
    if rng.random() < 0.25:
        text = damaged(rng, text)
    return text.encode()


def split_into_arguments(rng, text):
    """Splits text at random places, with empty arguments now and then."""
    pieces = []
    at = 0
    while at < len(text):
        length = rng.randint(1, max(1, min(len(text) - at, 40)))
        if rng.random() < 0.3:
            length = len(text) - at
        pieces.append(text[at:at + length])
        at += length
        if rng.random() < 0.05:
            pieces.append(b"")
    return pieces


def command_line(rng, text):
    """(arguments, quiet) whose joined expression text is `text`."""
    options = []
    quiet = False
    choice = rng.random()
    if choice < 0.3:
        options = [b"-q"]
        quiet = True
    elif choice < 0.35:
        options = [b"-qq"]
        quiet = True
    elif choice < 0.4:
        options = [b"-q", b"-q"]
        quiet = True
    pieces = split_into_arguments(rng, text)
    # An expression argument that looks like an option needs "--" before it.
    if pieces and pieces[0].startswith(b"-") and pieces[0] != b"-":
        options.append(b"--")
    elif rng.random() < 0.05:
        options.append(b"--")
    if not options and not pieces:
        pieces = [b""]
    return options + pieces, quiet


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--seed", type=int,
                        default=int(os.environ.get("PERMULEX_SEED") or 20261222))
    parser.add_argument("--count", type=int, default=400)
    args = parser.parse_args()

    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)
    rng = random.Random(args.seed)
    failures = 0
    outcomes = {"success": 0, "invalid": 0, "negative": 0}
    for case in range(args.count):
        while True:
            text = random_text(rng)
            try:
                expected = expected_run(text, False)
                break
            except TooCostly:
                pass
        arguments, quiet = command_line(rng, text)
        expected = expected_run(text, quiet)
        run = subprocess.run([args.binary] + arguments, capture_output=True, timeout=60)
        got = (run.stdout, run.stderr, run.returncode)
        if expected[2] == 0:
            outcomes["success"] += 1
        elif expected[1].startswith(NEGATIVE):
            outcomes["negative"] += 1
        else:
            outcomes["invalid"] += 1
        if got != expected:
            failures += 1
            if failures <= 10:
                print(f"case {case}: arguments {arguments!r}")
                for label, g, e in zip(("stdout", "stderr", "status"), got, expected):
                    if g != e:
                        print(f"  {label}: got {g!r:.300}\n  {' ' * len(label)}  expected {e!r:.300}")
    print(f"{args.count} runs, seed {args.seed}: {outcomes['success']} results, "
          f"{outcomes['invalid']} invalid, {outcomes['negative']} negative; "
          f"{failures} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
