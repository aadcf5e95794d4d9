#!/usr/bin/env python3
"""Standard output and standard error as a person's terminal and a slow
pipeline meet them.

- Non-blocking pipe: standard output is a pipe in non-blocking mode whose
  reader takes a little at a time, slower than the program writes; the
  reader must get every byte of the result, status 0 and nothing on
  standard error. A pipe whose reader has gone ends with "Write error.",
  status 1 (SIGPIPE ignored, as a shell's caller may have set it).
- Progress line: with standard error (and standard output) a
  pseudo-terminal, long work shows one line on standard error that says what
  is being done, redrawn at most a few times a second, and erased before the
  result: the screen, rendered the way a terminal renders carriage returns,
  ends exactly as it does when standard error is not a terminal. Where the
  result goes to a pipe and only standard error is the terminal, the
  conversion to decimal shows too, and the screen ends empty.

The Windows program runs it too, under wine, whose console draws on the
pseudo-terminal in place of a Windows console.

Usage: e2e_terminal.py --binary PATH
"""

import argparse
import fcntl
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time

# Work that runs for well over a second: the first with a short result, the
# second with most of its time in the conversion of 24.7 million digits.
COMPUTING = "factorial(6000000)/factorial(5999999)"
CONVERTING = "factorial(4000000)"
LINE = re.compile(rb"Permulex: (computing|converting to decimal)\.\.\. (\d+) s")


def fail(message):
    print("FAIL " + message)
    return 1


def non_blocking_pipe(binary):
    failures = 0
    reference = subprocess.run([binary, "-q", "factorial(100000)"], capture_output=True)
    read_end, write_end = os.pipe()
    flags = fcntl.fcntl(write_end, fcntl.F_GETFL)
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    child = subprocess.Popen([binary, "-q", "factorial(100000)"], stdout=write_end,
                             stderr=subprocess.PIPE)
    os.close(write_end)
    got = bytearray()
    while True:
        time.sleep(0.002)  # a slow reader: 8 KiB at a time, 4 MB/s at most
        chunk = os.read(read_end, 8192)
        if not chunk:
            break
        got += chunk
    os.close(read_end)
    err = child.stderr.read()
    status = child.wait()
    if bytes(got) != reference.stdout or status != 0 or err != b"":
        failures += fail(f"non-blocking pipe: {len(got)} of {len(reference.stdout)} bytes, "
                         f"status {status}, stderr {err!r}")
    else:
        print(f"non-blocking pipe, slow reader: all {len(got)} bytes, status 0")

    # A reader that has gone: a real error, not a wait.
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETFL, fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
    os.close(read_end)
    done = subprocess.run([binary, "-q", "factorial(100000)"], stdout=write_end,
                          capture_output=False, stderr=subprocess.PIPE,
                          preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
    os.close(write_end)
    if done.returncode != 1 or done.stderr != b"Write error.\n":
        failures += fail(f"closed non-blocking pipe: status {done.returncode}, "
                         f"stderr {done.stderr!r}")
    else:
        print("non-blocking pipe, reader gone: \"Write error.\", status 1")
    return failures


def render(stream):
    """The screen a terminal shows after `stream`: lines of text, with a
    carriage return moving to the line's start, a backspace one column back,
    and blanks left at the ends of lines dropped. Of the control sequences
    (ESC [ ... final byte) that wine's console writes when it draws on a
    terminal, ESC [ K erases to the end of the line and ESC [ n G moves to
    column n; the others (showing and hiding the cursor) change no text."""
    lines = [[]]
    column = 0
    at = 0
    while at < len(stream):
        byte = stream[at]
        at += 1
        line = lines[-1]
        if byte == 0x1B and at < len(stream) and stream[at] == ord("["):
            end = at + 1
            while end < len(stream) and not 0x40 <= stream[end] <= 0x7E:
                end += 1
            if end == len(stream):
                break
            parameters, final = stream[at + 1:end], stream[end]
            at = end + 1
            if final == ord("K") and parameters in (b"", b"0"):
                del line[column:]
            elif final == ord("G"):
                column = max(0, int(parameters or b"1") - 1)
            continue
        if byte == 0x0A:
            lines.append([])
            column = 0
        elif byte == 0x0D:
            column = 0
        elif byte == 0x08:
            column = max(0, column - 1)
        else:
            while len(line) <= column:
                line.append(0x20)
            line[column] = byte
            column += 1
    return [bytes(line).rstrip(b" ") for line in lines]


def run_on_terminal(binary, args, stdout_too):
    """(status, what the terminal received, stdout when it went to a pipe,
    seconds taken) for the program with standard error on a new
    pseudo-terminal (and standard output too when stdout_too)."""
    master, slave = pty.openpty()
    start = time.monotonic()
    child = subprocess.Popen([binary] + args, stdin=subprocess.DEVNULL,
                             stdout=slave if stdout_too else subprocess.PIPE, stderr=slave)
    os.close(slave)
    received = bytearray()
    out = bytearray()
    streams = [master] + ([] if stdout_too else [child.stdout.fileno()])
    while streams:
        ready, _, _ = select.select(streams, [], [])
        for fd in ready:
            try:
                chunk = os.read(fd, 1 << 16)
            except OSError:  # the terminal's other side has closed
                chunk = b""
            if not chunk:
                streams.remove(fd)
            elif fd == master:
                received += chunk
            else:
                out += chunk
    status = child.wait()
    os.close(master)
    return status, bytes(received), bytes(out), time.monotonic() - start


def progress_line(binary):
    failures = 0
    for text, phase, stdout_too in [(COMPUTING, b"computing", True),
                                    (CONVERTING, b"converting to decimal", False)]:
        name = f"{text} with {'both streams' if stdout_too else 'standard error'} on a terminal"
        plain = subprocess.run([binary, text], capture_output=True)
        status, received, out, seconds = run_on_terminal(binary, [text], stdout_too)
        draws = LINE.findall(received)
        expected_screen = render(plain.stdout.replace(b"\n", b"\r\n") if stdout_too else b"")
        screen = render(received)
        if status != 0 or plain.returncode != 0:
            failures += fail(f"{name}: status {status} (without a terminal {plain.returncode})")
        if not stdout_too and out != plain.stdout:
            failures += fail(f"{name}: standard output differs from the run without a terminal")
        if not any(p == phase for p, _ in draws):
            failures += fail(f"{name}: the line never said {phase!r}; drawn: {draws[:5]} "
                             f"after {seconds:.1f} s")
        # Redrawn when the text changes: once a second and at the change of
        # phase, so a few times a second at the very most.
        if len(draws) > 4 * seconds + 2:
            failures += fail(f"{name}: {len(draws)} draws in {seconds:.1f} s")
        if screen != expected_screen:
            failures += fail(f"{name}: the screen ends as {[l[:60] for l in screen][-3:]}, "
                             f"not as {[l[:60] for l in expected_screen][-3:]}")
        if not failures:
            print(f"{name}: {len(draws)} draws in {seconds:.1f} s "
                  f"({', '.join(sorted({p.decode() for p, _ in draws}))}), then erased")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    failures = non_blocking_pipe(args.binary) + progress_line(args.binary)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
