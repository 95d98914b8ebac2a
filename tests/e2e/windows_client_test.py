#!/usr/bin/python3
"""End to end, the Windows client as a user has it: the real wendlow.exe
under wine and the test run's X server, against the mock service.

    windows_client_test.py WENDLOW_EXE DEMO_WINDOWS_EXE CLIENT_HELPER MOCK_SERVICE WINE_RUN

DEMO_WINDOWS_EXE shows a window of its own whose title changes every 4 s
and which comes back to the front at each change, with a user's pointer;
CLIENT_HELPER posts a tray menu command to the client's Assistant window.
It checks, reading only the debug log, the files and what the service
received (the exe may be a windowed program without a console):
  - the client starts, its notification-area icon is added (screenshots of
    the screen go to the build's artefacts), and the window in front is
    tracked by the Win32 grabber into rows that are written and uploaded;
  - a second start with a "wendlow://" link hands it over through the
    mailbox and ends with 0; the first reads it;
  - the tray menu's Quit (a posted command) stops the client in order,
    writing the record still open into an activity file, exit code 0;
  - the next start uploads that file, and no row reaches the service twice.
Every wait is bounded; everything talks over loopback only.
"""

import base64
import csv
import glob
import gzip
import io
import os
import subprocess
import sys
import time

from harness import Client, Run, control, fail, fields_of, no_proxies, read, wait_for

TITLE = "Demo window 1 - step "
IDM_QUIT = 40002
ASSISTANT_LINK = "wendlow://assistant/open"


def rows_of(data, gzipped):
    try:
        if gzipped:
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
    wendlow, demo_windows, client_helper, mock_service, wine_run = sys.argv[1:6]
    no_proxies()
    if not os.environ.get("DISPLAY"):
        fail("no X display (the test command's Windows session provides one)")

    run = Run()
    try:
        ports = run.start_mock(mock_service, os.path.join(run.work, "uploads"))
        program = Client(run, wendlow, ports, {
            "enterprise_team_key": "e2e-team-key",
            "pull_initial_interval": "00:00:01", "pull_interval": "00:01:00",
            "push_initial_interval": "00:00:05", "push_interval": "00:00:05",
            "debug_log_level": 0x1CB}, wine_run=wine_run)
        client = None

        def diagnose(text):
            fail(text + "\n--- the end of the debug log:\n" + "\n".join(program.log().splitlines()[-40:]))

        def ended_with_zero(process, limit, what):
            try:
                code = process.wait(limit)
            except subprocess.TimeoutExpired:
                diagnose("%s did not end within %d s" % (what, limit))
            if code != 0:
                diagnose("%s ended with exit code %s" % (what, code))

        def quitter():
            """The helper, once it found the Assistant window; it posts Quit at a line on its input."""
            process = run.start([wine_run, client_helper, "command", str(IDM_QUIT)], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=program.environment)
            if not process.stdout.readline().startswith(b"ready"):
                diagnose("the helper found no Assistant window")
            return process

        def post_quit(process):
            process.stdin.write(b"go\n")
            process.stdin.flush()

        def log_has(line):
            if client.poll() is not None:
                diagnose("the client ended early with %s" % client.returncode)
            return line in program.log()

        def uploads():
            """(file name, rows) of every activity file the service received, in order."""
            received = []
            for request in control(ports, "/requests")["requests"]:
                if request["path"] != "/collect":
                    continue
                part = fields_of(request).get("file", {})
                name = part.get("filename", "")
                received.append((name, rows_of(base64.b64decode(part.get("data_base64", "")), name.endswith(".wlg"))))
            return received

        def uploaded_rows():
            return [row for _, rows in uploads() for row in rows]

        def front_titles():
            return [line[len("front: "):] for line in read(window_out).decode("utf-8", "replace").splitlines()
                    if line.startswith("front: ")]

        window_out = os.path.join(run.work, "window.out")
        run.start([wine_run, demo_windows, "--windows", "1", "--period", "4", "--switch-every", "1",
                   "--present-user", "1"], stdout=open(window_out, "w"), stderr=subprocess.STDOUT,
                  env=program.environment)
        wait_for("the demo window", lambda: b"ready" in read(window_out), 90)

        # ---- the first run: the icon, tracking, rows written and uploaded ----
        client = program.start()[0]
        wait_for("the client's start", lambda: log_has("  Gui Started"), 90)
        log = program.log()
        if "[windows_system_tray::add_icon] add_icon" not in log or "failed to add icon" in log \
                or "[windows_system_tray::set_icon] set icon" not in log:
            diagnose("the notification-area icon was not added")
        wait_for("a row of the demo window uploaded",
                 lambda: log_has("  Puller Started") and any(len(row) == 12 and row[3].startswith(TITLE)
                                                             for row in uploaded_rows()), 120)
        collects = [r for r in control(ports, "/requests")["requests"] if r["path"] == "/collect"]
        if fields_of(collects[0]).get("account_key", {}).get("value") != "mock-account-key":
            diagnose("the upload was not made for the account the team key signed in")
        screenshot("windows_client_running")

        # ---- a second start hands its link over ----
        ended_with_zero(program.start([ASSISTANT_LINK])[0], 90, "the second start with a link")
        wait_for("the first instance to read the link",
                 lambda: log_has("Wendlow received URI message: " + ASSISTANT_LINK), 30, 0.05)
        if "Wendlow is already running, exiting." in program.log():
            diagnose("the start that handed its link over said that the client runs already")
        time.sleep(1.0)
        screenshot("windows_client_link_handled")

        # ---- Quit from the tray menu: an orderly stop with the final write ----
        helper = quitter()
        # The record open at the stop is the title in front when Quit is
        # posted or one after it (quitting destroys the Assistant window
        # first, which takes wine a moment, while the scanner goes on).
        titles_before = len(front_titles())
        stopped_at = len(program.log())
        post_quit(helper)
        ended_with_zero(client, 60, "the client, after Quit,")
        log = program.log()
        at = stopped_at
        for line in ("  Gui Stopped", "[daemon::continuous_scanning] Thread stopping", "Activity Filename: ",
                     "***** Exiting Wendlow *****"):
            found = log.find(line, at)
            if found < 0:
                diagnose("log line '%s' missing or out of order after Quit" % line)
            at = found
        # Only the daemon's own end (the process-wide reference, at the
        # process's end) may follow the last line of the stop.
        after = [line for line in log[log.rindex("***** Exiting Wendlow *****"):].splitlines()[1:] if line.strip()]
        if any("[daemon::dtor]" not in line for line in after):
            diagnose("the log goes on after the orderly stop: %s" % after)
        named = log.find("Activity Filename: ", log.find("  Gui Stopped", stopped_at)) + len("Activity Filename: ")
        written = log[named:log.index("\n", named)].strip()
        on_disk = os.path.join(program.activities, written)
        final_rows = rows_of(read(on_disk), written.endswith(".wlg"))
        if not final_rows:
            # A push pass under way at Quit may have taken it along already.
            final_rows = [row for name, rows in uploads() if name == written for row in rows]
        open_titles = front_titles()[max(0, titles_before - 1):]
        open_rows = [row for row in final_rows if len(row) == 12 and row[3] in open_titles]
        if not open_rows:
            diagnose("the file Quit wrote (%s) does not hold the record open at the stop (one of %s): %s"
                     % (written, open_titles, final_rows))
        open_title = open_rows[-1][3]

        # ---- the next start uploads what Quit wrote, and nothing twice ----
        client = program.start()[0]
        wait_for("the file written at Quit to be uploaded by the next start",
                 lambda: log_has("  Gui Started") and any(name == written for name, _ in uploads()), 120)
        post_quit(quitter())
        ended_with_zero(client, 60, "the second run, after Quit,")
        received = uploads()
        names = [name for name, _ in received]
        everything = [row for _, rows in received for row in rows]
        twice = [row for row in everything if everything.count(row) > 1]
        if twice or names.count(written) != 1:
            diagnose("uploaded twice: %s %s" % (twice[:4], [name for name in names if names.count(name) > 1]))
        print("PASS: %d rows in %d uploads; the record open at Quit ('%s') was written then and uploaded once"
              % (len(everything), len(received), open_title), flush=True)
        return 0
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(main())
