#!/usr/bin/env python3
"""The figures a user meets, taken from the real executables in a pseudo-terminal of 80x25.

Each figure is the median of several rounds; in every round the anchors run right after ours,
on the same files, so both see the same machine. A frame counts as shown at the last byte the
program writes before it goes quiet (after the text that marks the screen has arrived), so the
time runs from the process start or the key to the frame's last byte.

    real_programs.py BIN_DIR WORK ROUNDS [FIGURE]

FIGURE, when given, is the one figure to take: first-frame, open, down, wakeups or copy.
"""
import fcntl
import os
import pty
import select
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

BIN_DIR, WORK, ROUNDS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
ONLY = sys.argv[4] if len(sys.argv) > 4 else None
KCTWRX09 = os.path.join(BIN_DIR, "kctwrx09")
LONG_TXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "LONG.TXT")
QUIET = 0.15   # seconds without output after which a frame is taken as whole
TIMEOUT = 60.0
DOWN = b"\x1bOB"
F1 = b"\x1bOP"


class Session:
    """A program in a new pseudo-terminal, its output read and timed as it comes."""

    def __init__(self, argv, cwd, env):
        self.start = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.out = bytearray()

    def frame(self, marker=b"", since=None, quiet=QUIET, until=None):
        """Reads until `marker` has come after `since` (an output offset) and the program has
        been quiet for `quiet` seconds; returns the time of the last byte and the bytes read.
        `until`, when given, must also hold before the quiet counts."""
        since = len(self.out) if since is None else since
        last = None
        held = None  # when `until` was first seen to hold
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if held is None and (until is None or until()):
                held = time.perf_counter()
            ready = marker in self.out[since:] and held is not None
            wait = quiet if ready else 0.005 if until is not None else 1.0
            if select.select([self.fd], [], [], wait)[0]:
                try:
                    chunk = os.read(self.fd, 1 << 16)
                except OSError:
                    chunk = b""
                if not chunk:
                    break
                self.out += chunk
                last = time.perf_counter()
            elif ready:
                return max(last or held, held), len(self.out) - since
        raise RuntimeError("no frame with %r from %s:\n%r" % (marker, self.pid, bytes(self.out[-400:])))

    def send(self, data):
        sent = time.perf_counter()
        os.write(self.fd, data)
        return sent

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            if select.select([self.fd], [], [], left)[0]:
                try:
                    if not os.read(self.fd, 1 << 16):
                        return
                except OSError:
                    return

    def wakeups(self):
        """Every time a thread of the process has been put to sleep and woken."""
        total = 0
        for task in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/status" % (self.pid, task)) as status:
                    for line in status:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            total += int(line.split()[1])
            except FileNotFoundError:
                pass
        return total

    def status(self, field):
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def leave(self, keys):
        """Types the keys that end the program and waits for it to end by itself."""
        self.send(keys)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if select.select([self.fd], [], [], 1.0)[0]:
                try:
                    if not os.read(self.fd, 1 << 16):
                        break
                except OSError:
                    break
        os.waitpid(self.pid, 0)
        os.close(self.fd)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.drain(0.05)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def environment(drive, state=None):
    env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS")}
    env.update(TERM="xterm-256color", LC_ALL="C.UTF-8", LUMAVEX_DRIVE_C=drive, LUMAVEX_SOUND="0",
               LUMAVEX_LPT1=os.path.join(WORK, "lpt1.prn"), LESS="", LESSHISTFILE="-")
    env["LUMAVEX_STATE"] = state or os.path.join(WORK, "state")
    return env


def ours(folder, state=None):
    return Session([KCTWRX09], folder, environment(folder, state))


def main_window(session):
    return session.frame(b"QUILLOREX", since=0)


def viewer_page(session):
    """Enter on the first file of the list: the time to the page's last byte."""
    since = len(session.out)
    sent = session.send(b"\r")
    shown, _ = session.frame(b"Lines:", since=since)
    return shown - sent


def process_time(argv, cwd, env=None, stdout=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, env=env, stdout=stdout, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


# --- the table -------------------------------------------------------------------------------

def human(value, unit):
    if unit == "s":
        if value >= 1:
            return "%.4gs" % value
        if value >= 1e-3:
            return "%.4gms" % (value * 1e3)
        return "%.4gus" % (value * 1e6)
    return "%.4g%s" % (value, unit)


def row(figure, value, unit, anchor_name=None, anchor=None, limit=None, limit_kind="ratio"):
    """One figure: beside its anchor with the ratio, or alone; `limit` is on the ratio or,
    with limit_kind "value", on the value itself; None is for reference."""
    ratio = value / anchor if anchor else None
    shown_anchor = "%s (%s)" % (human(anchor, unit), anchor_name) if anchor_name else "-"
    shown_ratio = "%.2f" % ratio if ratio is not None else "-"
    if limit is None:
        verdict = "for reference"
    else:
        held = (ratio if limit_kind == "ratio" else value) <= limit
        verdict = "<= %s%s %s" % (limit, "" if limit_kind == "ratio" else unit, "ok" if held else "OVER")
    print("%-52s %11s %24s %7s  %s" % (figure, human(value, unit), shown_anchor, shown_ratio, verdict), flush=True)


def median(values):
    return statistics.median(values)


# --- fixtures --------------------------------------------------------------------------------

def folder(name):
    path = os.path.join(WORK, name)
    os.makedirs(path, exist_ok=True)
    return path


def write_lines(path, lines, size):
    """`lines` lines of letters with CR LF, `size` bytes in all."""
    width = size // lines
    line = (b"x" * (width - 2)) + b"\r\n"
    with open(path, "wb") as out:
        for _ in range(lines - 1):
            out.write(line)
        out.write(b"y" * (size - width * (lines - 1) - 2) + b"\r\n")


def make_fixtures(wanted):
    if wanted("first-frame") or wanted("wakeups"):
        small = folder("small")
        for name in ("NOTES.TXT", "README.TXT", "PLAN.TXT"):
            with open(os.path.join(small, name), "wb") as out:
                out.write(b"a line of text\r\n" * 40)
    if wanted("first-frame"):
        make_large_folders()
    if wanted("open") or wanted("copy"):
        make_big_files()
    if wanted("down"):
        make_down_files()
    subprocess.run(["sync"], check=True)


def make_large_folders():
    many = folder("many")
    for i in range(50_000):
        open(os.path.join(many, "f%05d.txt" % i), "wb").close()
        open(os.path.join(many, "Long file name %05d.text" % i), "wb").close()
    plain = folder("plain")  # names that are their own DOS names: only their holders are remembered
    for i in range(100_000):
        open(os.path.join(plain, "f%06d.txt" % i), "wb").close()


def make_big_files():
    write_lines(os.path.join(folder("open98"), "TEXT.TXT"), 16_000, 98_000_000)
    write_lines(os.path.join(folder("lines"), "LINES.TXT"), 16_000, 1 << 30)
    with open(os.path.join(folder("oneline"), "ONE.TXT"), "wb") as out:
        block = b"a" * (1 << 20)
        for _ in range(1024):
            out.write(block)


def make_down_files():
    shutil.copy(LONG_TXT, os.path.join(folder("downshort"), "LONG.TXT"))
    with open(os.path.join(folder("down"), "WIDE.TXT"), "wb") as out:
        for i in range(1, 3001):
            out.write(b"%6d " % i + b"wide line of text for the Down key " * 4 + b"\r\n")


# --- the figures -----------------------------------------------------------------------------

def first_frame():
    small = os.path.join(WORK, "small")
    many = os.path.join(WORK, "many")
    plain = os.path.join(WORK, "plain")
    c_ls = {**os.environ, "LC_ALL": "C"}
    remembered = tempfile.mkdtemp(dir=WORK, prefix="state-")
    for where in (many, plain):  # one earlier run each, left with Esc: the folders' memories
        warm = ours(where, remembered)
        main_window(warm)
        warm.leave(b"\x1b")
    runs = (("small", small, None), ("without", many, "fresh"), ("with", many, remembered),
            ("plain without", plain, "fresh"), ("plain with", plain, remembered))
    times = {key: [] for key in ("small", "without", "with", "plain without", "plain with",
                                 "ls small", "ls many", "ls plain", "less")}
    for _ in range(ROUNDS):
        for key, where, state in runs:
            if state == "fresh":
                state = tempfile.mkdtemp(dir=WORK, prefix="state-")
            session = ours(where, state)
            shown, _ = main_window(session)
            times[key].append(shown - session.start)
            session.close()
        times["ls small"].append(process_time(["ls", "-1"], small, c_ls))
        times["ls many"].append(process_time(["ls", "-1"], many, c_ls))
        less = Session(["/usr/bin/less", LONG_TXT], small, environment(small))
        shown, _ = less.frame()
        times["less"].append(shown - less.start)
        less.close()
        times["ls plain"].append(process_time(["ls", "-1"], plain, c_ls))
    row("first frame, a folder of 3 files", median(times["small"]), "s", "ls -1", median(times["ls small"]))
    row("first frame, a folder of 3 files", median(times["small"]), "s", "less LONG.TXT",
        median(times["less"]), 0.8)
    row("first frame, 100,000 files, no alias memory", median(times["without"]), "s", "ls -1",
        median(times["ls many"]), 0.8)
    row("first frame, 100,000 files, alias memory of a run", median(times["with"]), "s", "ls -1",
        median(times["ls many"]), 0.8)
    row("first frame, 100,000 plain names, no alias memory", median(times["plain without"]), "s", "ls -1",
        median(times["ls plain"]), 0.8)
    row("first frame, 100,000 plain names, memory of a run", median(times["plain with"]), "s", "ls -1",
        median(times["ls plain"]), 0.8)


def opening(name, file_name, limit):
    where = os.path.join(WORK, name)
    path = os.path.join(where, file_name)
    times = {"ours": [], "less": [], "wc": []}
    peak = 0
    for _ in range(ROUNDS):
        session = ours(where)
        main_window(session)
        times["ours"].append(viewer_page(session))
        peak = max(peak, session.status("VmHWM"))
        session.close()
        less = Session(["/usr/bin/less", path], where, environment(where))
        shown, _ = less.frame(quiet=QUIET)
        times["less"].append(shown - less.start)
        less.close()
        times["wc"].append(process_time(["wc", "-l", path], where))
    label = {"open98": "98 MB, 16,000 lines", "lines": "1 GiB, 16,000 lines", "oneline": "1 GiB, one line"}[name]
    row("Enter to page 1, %s" % label, median(times["ours"]), "s", "wc -l", median(times["wc"]), limit)
    row("Enter to page 1, %s" % label, median(times["ours"]), "s", "less", median(times["less"]))
    return peak


def down_key():
    where = os.path.join(WORK, "down")
    path = os.path.join(where, "WIDE.TXT")
    latency = {"ours": [], "less": []}
    sizes = {"ours": [], "less": []}
    # In tmux: the bytes each program writes into the pane, on the wide lines and on the short
    # ones of LONG.TXT, and the bytes tmux sends on for the wide ones, by the pane's TERM.
    files = {"wide": (where, path, b"Down key"),
             "short": (os.path.join(WORK, "downshort"), os.path.join(WORK, "downshort", "LONG.TXT"), b"PLANT LOG")}
    terms = ("xterm-256color", "screen-256color", "tmux-256color")
    pane = {(f, t, p): [] for f in files for t in terms for p in ("ours", "less")}
    forwarded = {(t, p): [] for t in terms for p in ("ours", "less")}

    def presses(session, program):
        for _ in range(10):
            since = len(session.out)
            sent = session.send(DOWN)
            shown, count = session.frame(since=since)
            latency[program].append(shown - sent)
            sizes[program].append(count)

    for _ in range(ROUNDS):
        session = ours(where)
        main_window(session)
        viewer_page(session)
        presses(session, "ours")
        session.close()
        less = Session(["/usr/bin/less", "-S", path], where, environment(where))
        less.frame()
        presses(less, "less")
        less.close()
        for name, (folder_path, file_path, marker) in files.items():
            for term in terms:
                for program in ("ours", "less"):
                    in_pane, sent_on = tmux_presses(folder_path, file_path, marker, term, program)
                    pane[(name, term, program)] += in_pane
                    if name == "wide":
                        forwarded[(term, program)] += sent_on
    row("Down in the viewer: key to last byte", median(latency["ours"]), "s", "less -S", median(latency["less"]))
    row("Down in the viewer: bytes per key", median(sizes["ours"]), "B", "less -S", median(sizes["less"]), 1.0)
    for term in terms:
        row("Down in tmux, %s: bytes into the pane" % term, median(pane[("wide", term, "ours")]), "B",
            "less -S", median(pane[("wide", term, "less")]), 1.0)
    # Without bce the blanks that end a short line in the page's colours are written, where
    # less, in the default colours, erases them.
    for term in terms:
        row("Down in tmux, %s: the same, short lines" % term, median(pane[("short", term, "ours")]), "B",
            "less -S", median(pane[("short", term, "less")]), 1.0 if term == "xterm-256color" else None)
    # tmux resets the colours and the scroll region after every update, so a coloured page
    # scrolled in a region pays both again at each key, which less's full-screen scroll in the
    # default colours does not.
    for term in terms:
        row("Down in tmux, %s: bytes tmux sends on" % term, median(forwarded[(term, "ours")]), "B",
            "less -S", median(forwarded[(term, "less")]))


def tmux_presses(where, path, marker, term, program):
    """Ten Downs to the program in a tmux pane of 80x25 (status line off, TERM set to `term`
    in the pane, xterm-256color outside): the bytes the program writes into the pane, taken
    by pipe-pane, and the bytes tmux sends on to its own terminal, for each press."""
    socket = os.path.join(WORK, "tmux.socket")
    config = os.path.join(WORK, "tmux.conf")
    taken = os.path.join(WORK, "pane.bytes")
    with open(config, "w") as out:
        out.write("set -g status off\nset -g default-terminal %s\n" % term)
    open(taken, "wb").close()
    argv = [KCTWRX09] if program == "ours" else ["/usr/bin/less", "-S", path]
    tmux = ["/usr/bin/tmux", "-S", socket, "-f", config]
    session = Session(tmux + ["new-session", "-c", where, shlex.join(argv)], where, environment(where))
    # The server outlives its client: whatever fails, it is killed, and the program with it.
    try:
        if program == "ours":
            main_window(session)
            viewer_page(session)
        else:
            session.frame(marker)
        subprocess.run(tmux + ["pipe-pane", "-O", "cat >> " + shlex.quote(taken)], check=True)
        session.drain(0.2)
        in_pane, sent_on = [], []
        for _ in range(10):
            before = settled_size(taken)
            since = len(session.out)
            session.send(DOWN)
            _, count = session.frame(since=since)
            in_pane.append(settled_size(taken) - before)
            sent_on.append(count)
    finally:
        subprocess.run(tmux + ["kill-server"], check=False)
        session.drain(0.2)
        os.waitpid(session.pid, 0)
        os.close(session.fd)
    return in_pane, sent_on


def settled_size(path):
    """The file's size once it has stopped growing for 20 ms."""
    size = os.path.getsize(path)
    while True:
        time.sleep(0.02)
        now = os.path.getsize(path)
        if now == size:
            return size
        size = now


def wakeups():
    where = os.path.join(WORK, "small")

    def per_second(session):
        session.drain(0.3)
        rates = []
        for _ in range(ROUNDS):
            before, start = session.wakeups(), time.monotonic()
            session.drain(1.0)
            rates.append((session.wakeups() - before) / (time.monotonic() - start))
        return median(rates)

    less = Session(["/usr/bin/less", "NOTES.TXT"], where, environment(where))
    less.frame()
    anchor = per_second(less)
    less.close()
    session = ours(where)
    main_window(session)
    states = [("main window", per_second(session))]
    viewer_page(session)
    states.append(("viewer", per_second(session)))
    since = len(session.out)
    session.send(F1)
    session.frame(b"Close", since=since)
    states.append(("menu", per_second(session)))
    since = len(session.out)
    session.send(DOWN + DOWN + b"\r")  # Delete: its question
    session.frame(b"Delete file", since=since)
    states.append(("message box", per_second(session)))
    session.close()
    for state, rate in states:
        row("idle wake-ups per second, %s" % state, rate, "/s", "less", anchor, 1, "value")


def copy():
    where = os.path.join(WORK, "lines")
    source = os.path.join(where, "LINES.TXT")
    out = os.path.join(where, "OUT")
    anchor_dir = folder("copy-anchor")
    target = os.path.join(out, "LINES.TXT")
    size = os.path.getsize(source)
    times = {"ours": [], "cp": [], "dd": []}

    def fresh(path):
        if os.path.exists(path):
            os.remove(path)
        subprocess.run(["sync"], check=True)

    subprocess.run(["cat", source], stdout=subprocess.DEVNULL, check=True)  # warm
    for _ in range(ROUNDS):
        os.makedirs(out, exist_ok=True)
        fresh(target)
        session = ours(where)
        main_window(session)
        viewer_page(session)
        since = len(session.out)
        session.send(F1)
        session.frame(b"Close", since=since)
        since = len(session.out)
        session.send(DOWN * 3 + b"\r")
        session.frame(b"Destination", since=since)
        session.send(b"C:\\OUT")
        session.frame()
        since = len(session.out)
        sent = session.send(b"\r")
        done = lambda: os.path.exists(target) and os.path.getsize(target) == size
        shown, _ = session.frame(since=since, until=done)
        times["ours"].append(shown - sent)
        session.close()
        anchor = os.path.join(anchor_dir, "LINES.TXT")
        fresh(anchor)
        times["cp"].append(process_time(["cp", "--reflink=never", source, anchor], where))
        fresh(anchor)
        times["dd"].append(process_time(["dd", "if=" + source, "of=" + anchor, "bs=4096", "status=none"], where))
        fresh(anchor)
    shutil.rmtree(out)
    row("Copy of 1 GiB through the menu", median(times["ours"]), "s", "cp", median(times["cp"]), 1.3)
    row("Copy of 1 GiB through the menu", median(times["ours"]), "s", "dd bs=4096", median(times["dd"]))


def main():
    cores = len(os.sched_getaffinity(0))
    print("%d rounds each, medians; %d cores; the machine should be otherwise idle" % (ROUNDS, cores))
    print("%-52s %11s %24s %7s  %s" % ("figure", "ours", "anchor", "ratio", "limit"))
    figures = ("first-frame", "open", "down", "wakeups", "copy")
    if ONLY is not None and ONLY not in figures:
        sys.exit("no figure %r; the figures are %s" % (ONLY, ", ".join(figures)))

    def wanted(figure):
        return ONLY in (None, figure)

    if not os.environ.get("BENCH_KEEP_FIXTURES"):
        make_fixtures(wanted)
    if wanted("first-frame"):
        first_frame()
    if wanted("open"):
        opening("open98", "TEXT.TXT", None)
        open_limit = 0.5 if cores >= 4 else None
        peak = max(opening("lines", "LINES.TXT", open_limit), opening("oneline", "ONE.TXT", open_limit))
        row("peak memory of the viewer over a 1 GiB file", peak / 1024.0, "MiB", limit=16, limit_kind="value")
    if wanted("down"):
        down_key()
    if wanted("wakeups"):
        wakeups()
    if wanted("copy"):
        copy()


main()
