#!/usr/bin/python3
"""End to end, the Windows client as a user has it: the real wendlow.exe
under wine and the test run's X server, against the mock service.

    windows_client_test.py WENDLOW_EXE WINDOW_HELPER CLIENT_HELPER MOCK_SERVICE WINE_RUN

WINDOW_HELPER shows a window of its own in front whose title changes every
4 s; CLIENT_HELPER posts a tray menu command to the client's Assistant
window. It checks, reading only the debug log and the files (the exe may be
a windowed program without a console):
  - the client starts, its notification-area icon is added (a screenshot of
    the screen goes to the build's artefacts), and the window in front is
    tracked by the Win32 grabber into rows that are written and uploaded;
  - a second start with a "wendlow://" link hands it over through the
    mailbox and ends with 0; the first reads it;
  - the tray menu's Quit (a posted command) stops the client in order,
    writing the record still open into an activity file, exit code 0;
  - the next start uploads that file, and no row reaches the service twice.
Every wait is bounded; everything talks over loopback only.
"""

import csv
import glob
import gzip
import io
import os
import subprocess
import sys

from harness import Client, Run, control, fail, fields_of, no_proxies, read, wait_for

TITLE = "Wendlow end-to-end window"
IDM_QUIT = 40002
ASSISTANT_LINK = "wendlow://assistant/open"


def rows_of(path):
    data = read(path)
    try:
        if path.endswith(".wlg"):
            data = gzip.decompress(data)
        return [row for row in csv.reader(io.StringIO(data.decode("utf-8"), newline="")) if row]
    except (OSError, EOFError, UnicodeDecodeError):
        return []


def screenshot(name):
    """The whole X screen as a test artefact; a missing picture fails nothing."""
    build = os.environ.get("WENDLOW_BINARY_DIR")
    if not build:
        return
    folder = os.path.join(build, "artefacts")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=False)


def main():
    wendlow, window_helper, client_helper, mock_service, wine_run = sys.argv[1:6]
    no_proxies()
    if not os.environ.get("DISPLAY"):
        fail("no X display (the test command's Windows session provides one)")

    run = Run()
    client = None
    try:
        uploads = os.path.join(run.work, "uploads")
        ports = run.start_mock(mock_service, uploads)
        program = Client(run, wendlow, ports, {
            "enterprise_team_key": "e2e-team-key",
            "pull_initial_interval": "00:00:01", "pull_interval": "00:01:00",
            "push_initial_interval": "00:00:05", "push_interval": "00:00:05",
            "debug_log_level": 0x1CB}, wine_run=wine_run)

        def diagnose(text):
            fail(text + "\n--- the end of the debug log:\n" + "\n".join(program.log().splitlines()[-40:]))

        def helper(arguments, what):
            process = run.start([wine_run, client_helper] + arguments, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, env=program.environment)
            try:
                output = process.communicate(timeout=90)[0].decode("utf-8", "replace")
            except subprocess.TimeoutExpired:
                diagnose("the helper did not %s within 90 s" % what)
            if process.returncode != 0:
                diagnose("the helper could not %s: %s" % (what, output))
            return output

        def uploaded_rows():
            return [row for path in sorted(glob.glob(os.path.join(uploads, "*"))) for row in rows_of(path)]

        def waiting_files():
            return sorted(glob.glob(os.path.join(program.activities, "*.wl[gc]")))

        def quit_client(which):
            helper(["command", str(IDM_QUIT)], "post the tray menu's Quit")
            try:
                code = client.wait(60)
            except subprocess.TimeoutExpired:
                diagnose("%s did not end within 60 s of Quit" % which)
            if code != 0:
                diagnose("%s ended with exit code %s after Quit" % (which, code))

        window_out = os.path.join(run.work, "window.out")
        run.start([wine_run, window_helper, "window", TITLE, "600"], stdout=open(window_out, "w"),
                  stderr=subprocess.STDOUT, env=program.environment)
        wait_for("the helper's window", lambda: b"window shown" in read(window_out), 90)

        # ---- the first run: the icon, tracking, rows written and uploaded ----
        client = program.start()[0]

        def log_has(line):
            if client.poll() is not None:
                diagnose("the client ended early with %s" % client.returncode)
            return line in program.log()

        wait_for("the client's start", lambda: log_has("  Gui Started"), 90)
        log = program.log()
        if "[windows_system_tray::add_icon]add_icon" not in log or "failed to add icon" in log:
            diagnose("the notification-area icon was not added")
        wait_for("a row of the helper's window uploaded",
                 lambda: log_has("  Puller Started") and any(row[3].startswith(TITLE) for row in uploaded_rows()
                                                             if len(row) == 12), 120)
        requests = control(ports, "/requests")["requests"]
        collects = [r for r in requests if r["path"] == "/collect"]
        if not collects or fields_of(collects[0]).get("account_key", {}).get("value") != "mock-account-key":
            diagnose("the upload was not made for the account the team key signed in")
        screenshot("windows_client_running")

        # ---- a second start hands its link over ----
        second, _ = program.start([ASSISTANT_LINK])
        try:
            code = second.wait(90)
        except subprocess.TimeoutExpired:
            diagnose("the second start with a link did not end within 90 s")
        if code != 0:
            diagnose("the second start with a link ended with %s" % code)
        wait_for("the first instance to read the link",
                 lambda: log_has("Wendlow received URI message: " + ASSISTANT_LINK), 30, 0.05)
        if "Wendlow is already running, exiting." in program.log():
            diagnose("the start that handed its link over said that the client runs already")
        screenshot("windows_client_link_handled")

        # ---- Quit from the tray menu: an orderly stop with the final write ----
        waiting_before = set(waiting_files())
        quit_client("the first run")
        log = program.log()
        at = 0
        for line in ("  Gui Stopped", "[daemon::continuous_scanning] Thread stopping",
                     "***** Exiting Wendlow *****"):
            found = log.find(line, at)
            if found < 0:
                diagnose("log line '%s' missing or out of order after Quit" % line)
            at = found
        if not log.rstrip("\n").endswith("***** Exiting Wendlow *****"):
            diagnose("the log does not end with the orderly stop")
        written = [path for path in waiting_files() if path not in waiting_before]
        final_rows = [row for path in written for row in rows_of(path)]
        if not any(row[3].startswith(TITLE) for row in final_rows if len(row) == 12):
            diagnose("Quit wrote no activity file with the record still open: %s" % final_rows)
        uploaded_before = uploaded_rows()
        if any(row in uploaded_before for row in final_rows):
            diagnose("a row written at Quit had been uploaded already")

        # ---- the next start uploads what Quit wrote, and nothing twice ----
        client = program.start()[0]
        wait_for("the rows written at Quit to be uploaded by the next start",
                 lambda: log_has("  Gui Started") and all(row in uploaded_rows() for row in final_rows), 120)
        quit_client("the second run")
        everything = uploaded_rows()
        twice = [row for row in everything if everything.count(row) > 1]
        if twice:
            diagnose("rows uploaded twice: %s" % twice[:4])
        print("PASS: %d rows uploaded in %d files, %d of them written at Quit and uploaded by the next start"
              % (len(everything), len(glob.glob(os.path.join(uploads, "*"))), len(final_rows)), flush=True)
        return 0
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(main())
