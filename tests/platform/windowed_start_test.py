#!/usr/bin/python3
"""Where a windowed program's lines go, under wine: the helper starts as the
client does and writes a line through the console service and one to
standard error.

    windowed_start_test.py WINE_RUN HELPER

  - with standard output and error sent to pipes, every line arrives there,
    UTF-8 and without colour codes;
  - started without handles from a program that runs in a console, it
    writes into that console: without colour codes while the console's
    virtual-terminal processing is off, with them once it is on;
  - started as Explorer starts a program (no console anywhere, no handles),
    it runs to its end.
Every wait is bounded.
"""

import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SAMPLE = "Zo\u00eb \u2713"
ESCAPE = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")


def fail(text):
    print("FAIL: " + text, flush=True)
    raise SystemExit(1)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_on_pipes(arguments):
    try:
        done = subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        fail("%s did not end within 120 s" % arguments)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def run_in_console(arguments):
    """Runs a program on a terminal of its own, so wine gives it a console;
    returns its exit code and what the terminal showed, without the
    console's cursor sequences."""
    master, slave = pty.openpty()
    process = subprocess.Popen(arguments, stdin=slave, stdout=slave, stderr=slave,
                               env=dict(os.environ, TERM="xterm"), start_new_session=True)
    os.close(slave)
    shown = b""
    deadline = time.monotonic() + 120
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 1.0)
            if not ready:
                if process.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal closed with the last program on it
                break
            if not chunk:
                break
            shown += chunk
        else:
            process.kill()
            fail("%s did not end within 120 s" % arguments)
        code = process.wait(30)
    finally:
        os.close(master)
    return code, ESCAPE.sub("", shown.decode("utf-8", "replace"))


def main():
    wine_run, helper = sys.argv[1:3]
    work = tempfile.mkdtemp(prefix="wendlow-windowed-")
    try:
        # ---- standard output and error redirected ----
        code, output, error = run_on_pipes([wine_run, helper, "print"])
        if code != 0:
            fail("the helper on pipes ended with %s: %r %r" % (code, output, error))
        if output.splitlines() != ["output: %s colour=no" % SAMPLE]:
            fail("standard output on a pipe was %r" % output)
        for line in ("handle error: %s" % SAMPLE, "stdio error: %s" % SAMPLE):
            if line not in error.splitlines():
                fail("standard error on a pipe was %r" % error)

        # ---- started from a console, with no handles of its own ----
        prefix = os.environ.get("WINEPREFIX") or os.path.join(os.environ["WENDLOW_BINARY_DIR"], "wineprefix")
        cmd = os.path.join(prefix, "drive_c", "windows", "system32", "cmd.exe")
        done_file = os.path.join(work, "done-console")
        code, shown = run_in_console([wine_run, cmd, "/c", windows_path(helper), "detached", windows_path(done_file)])
        if code != 0 or not os.path.exists(done_file):
            fail("the helper started in a console ended with %s; it showed %r" % (code, shown))
        if "output: %s colour=no" % SAMPLE not in shown:
            fail("the console did not show the output line without colour codes: %r" % shown)
        # The console shows the bytes written to standard error in its own
        # code page (and moves its cursor over blanks): only the ASCII part
        # is certain.
        if not re.search(r"handle\s*error:\s*Zo", shown):
            fail("the console did not show the line written to the standard error handle: %r" % shown)
        # Wine's runtime cannot reopen a stream that started without a
        # descriptor (Windows' can): stdio's line is checked where it did.
        with open(done_file) as f:
            reopened = "stdio-stderr=yes" in f.read()
        if reopened and not re.search(r"stdio\s*error:\s*Zo", shown):
            fail("the console did not show stdio's error line: %r" % shown)

        code, shown = run_in_console([wine_run, cmd, "/c", windows_path(helper), "print-vt"])
        if code != 0:
            fail("the helper turning colour on ended with %s; it showed %r" % (code, shown))
        if "output: %s colour=yes" % SAMPLE not in shown:
            fail("a console with virtual-terminal processing on got no colour: %r" % shown)

        # ---- started as Explorer starts it: no console, no handles ----
        done_file = os.path.join(work, "done-detached")
        code, output, error = run_on_pipes([wine_run, helper, "detached", windows_path(done_file)])
        if code != 0 or not os.path.exists(done_file):
            fail("the helper started without a console ended with %s: %r %r" % (code, output, error))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("windowed start: pipes, the starting console and no console all behave")
    return 0


if __name__ == "__main__":
    sys.exit(main())
