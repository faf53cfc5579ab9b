#!/usr/bin/env python3
"""Resizes at random moments, in a terminal that cuts its rows (pyte).

The dialogue is answered through a pseudo-terminal whose output goes to
pyte's screen, a terminal that keeps the first columns of each row at a
resize and never wraps them again (see CuttingScreen). The window is narrowed, widened, made
shorter and taller, once or in bursts 20 ms apart (a window dragged by its
edge), before a prompt, while an answer is typed and after Enter, each time
once what the program wrote has arrived. At the end every line of the report (-r) must be there,
whole and in order, in the terminal's history and screen read as one text
without blanks; and the program's header may be there at most once for the
start and twice for each burst (the terminal's own screen that the program
pushes into the history, and the rows a narrowing pushes out of the top).

    resize_engines.py PROGRAM [CASES] [SEED]

A failing case prints its seed; `resize_engines.py PROGRAM 1 SEED` runs it
alone.
"""
import fcntl
import os
import random
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

try:
    import pyte
except ImportError:
    if os.environ.get("CI") == "true":
        print("resize_engines: python3-pyte is not installed (tools/ensure-tools quick installs it)")
        sys.exit(1)
    print("resize_engines: skipped, python3-pyte is not installed (apt install python3-pyte)")
    sys.exit(77)

class CuttingScreen(pyte.HistoryScreen):
    """pyte's screen, with two things mended that pyte alone does: a screen
    made shorter moves the rows it drops at the top into the history (as
    xterm, libvterm and tmux do; pyte forgets them), and only rows leaving
    the top of the whole screen go to the history, not those of a scroll
    region lower down. The cut at a narrowing, and no wrapping again, stay."""

    def resize(self, lines=None, columns=None):
        lines = lines or self.lines
        for y in range(max(0, self.lines - lines)):
            self.history.top.append(self.buffer[y])
        super().resize(lines, columns)

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if top != 0 and self.cursor.y == bottom:
            pyte.Screen.index(self)
            return
        super().index()


ANSWERS = ["150", "0.3", "0.5", "0.5", "1.3", "0.7", "0.45", "26", "", "", ""]
HEADER = "Programmaperlaverificadiundissabbiatorelongitudinaleideale"


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def row_text(line, columns):
    return "".join(line[x].data for x in range(columns)) if line else ""


class Terminal:
    def __init__(self, program, report, columns, rows):
        self.screen = CuttingScreen(columns, rows, history=1000000, ratio=0.5)
        self.stream = pyte.ByteStream(self.screen)
        self.master, slave = os.openpty()
        set_size(slave, columns, rows)
        env = {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "TERM": "xterm"}
        self.process = subprocess.Popen(
            [program, "-r", report], stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        master = self.master
        self.screen.write_process_input = lambda data: os.write(master, data.encode())
        self.widest = columns

    def pump(self, quiet):
        """Takes in the output until none has come for `quiet` seconds."""
        while True:
            ready, _, _ = select.select([self.master], [], [], quiet)
            if not ready:
                return True
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return False
            if not data:
                return False
            self.stream.feed(data)

    def resize(self, columns, rows):
        self.pump(0)
        self.screen.resize(rows, columns)
        set_size(self.master, columns, rows)
        self.widest = max(self.widest, columns)

    def type(self, text):
        os.write(self.master, text.encode())

    def held(self):
        """History and screen, oldest row first."""
        rows = [row_text(line, self.widest) for line in self.screen.history.top]
        rows += [row_text(self.screen.buffer[y], self.screen.columns) for y in range(self.screen.lines)]
        return rows


def without_blanks(text):
    return "".join(text.split())


def run_case(program, seed):
    rng = random.Random(seed)
    columns, rows = rng.randint(20, 100), rng.randint(8, 30)
    bursts = 0

    def some_resizes(terminal):
        nonlocal bursts
        # Once what the program wrote has arrived: bytes already on their way
        # when a terminal changes size are laid out at the size they were
        # written for, and a terminal that cuts its rows keeps them cut (the
        # README says so).
        terminal.pump(0.15)
        count = 1 if rng.random() < 0.6 else rng.randint(2, 16)
        for _ in range(count):
            terminal.resize(rng.randint(12, 100), rng.randint(5, 30))
            if count > 1:
                time.sleep(0.02)
        bursts += 1

    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "rapporto.txt")
        terminal = Terminal(program, report, columns, rows)
        try:
            for number, answer in enumerate(ANSWERS, 1):
                terminal.pump(0.15)
                if rng.random() < 0.3:
                    some_resizes(terminal)
                    terminal.pump(0.15)
                for i, character in enumerate(answer):
                    terminal.type(character)
                    if rng.random() < 0.1:
                        some_resizes(terminal)
                terminal.type("\r")
                # (After the last Enter the program ends: what a resize then
                # cuts is the terminal's own doing.)
                if number < len(ANSWERS) and rng.random() < 0.2:
                    some_resizes(terminal)
            deadline = time.monotonic() + 20
            while terminal.process.poll() is None and time.monotonic() < deadline:
                terminal.pump(0.05)
            terminal.pump(0.05)
            status = terminal.process.wait(timeout=5)
        finally:
            if terminal.process.poll() is None:
                terminal.process.kill()
                terminal.process.wait()
            os.close(terminal.master)
        if status != 0:
            return "the program ended with status %d" % status
        with open(report, encoding="utf-8") as f:
            wanted = f.read().splitlines()
    text = "".join(without_blanks(row) for row in terminal.held())
    at = 0
    for number, line in enumerate(wanted, 1):
        line = without_blanks(line)
        if not line:
            continue
        found = text.find(line, at)
        if found < 0:
            return "report line %d, %r, is not whole in history + screen after the lines before it" % (
                number, wanted[number - 1])
        at = found + len(line)
    headers = text.count(HEADER)
    if headers > 1 + 2 * bursts:
        return "the header is held %d times for %d bursts of resizes" % (headers, bursts)
    return ""


def main():
    if len(sys.argv) < 2:
        print("usage: resize_engines.py PROGRAM [CASES] [SEED]", file=sys.stderr)
        return 2
    program = os.path.realpath(sys.argv[1])
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20270105
    failed = 0
    for case in range(cases):
        failure = run_case(program, seed + case)
        if failure:
            failed += 1
            print("case seed %d: %s" % (seed + case, failure))
    print("resizes in a terminal that cuts its rows: %d passed, %d failed" % (cases - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
