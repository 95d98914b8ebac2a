#!/usr/bin/python3
"""The real Windows client under wine and the test run's X server, signed out
of the session while its pushing thread is inside a web call: the rows must
be on disk within 2 s of the stop request.

    session_end_test.py WENDLOW_EXE HELPER_EXE MOCK_SERVICE WINE_RUN

The mock service (serving mode) holds every activity upload, so the pushing
thread waits inside its upload. A helper window of its own stays in front and
changes its title every 4 s ("... 1", "... 2", ...), so records complete and
one is open. Then the
helper sends the sign-out's messages (WM_QUERYENDSESSION, WM_ENDSESSION) to
the client's Assistant window, and the test looks for the activity file that
holds the open record. Every wait is bounded; everything talks over loopback.
"""

import csv
import glob
import gzip
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

TITLE = "Session end test window"
SAVE_LIMIT = 2.0


# Files whose ends a failure shows (the client's output and debug log).
DIAGNOSTICS = []


def fail(text):
    print("FAIL: " + text, flush=True)
    for path in DIAGNOSTICS:
        lines = read(path).decode("utf-8", "replace").splitlines()
        print("--- the end of %s:\n%s" % (path, "\n".join(lines[-40:])), flush=True)
    raise SystemExit(1)


def wait_for(what, predicate, limit, step=0.1):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    fail("timed out after %.0f s waiting for %s" % (limit, what))


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def rows_of(path):
    data = read(path)
    try:
        if path.endswith(".wlg"):
            data = gzip.decompress(data)
        return list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
    except (OSError, EOFError, UnicodeDecodeError):
        return []


def control(ports, path, body=None):
    data = None if body is None else json.dumps(body).encode("utf-8")
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (ports["control_port"], path), data=data,
                                     headers={"Content-Type": "application/json"},
                                     method="GET" if body is None else "POST")
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.loads(reply.read().decode("utf-8") or "null")


def dos_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Lines:
    """The output of a process, line by line, as it comes."""

    def __init__(self, process):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(process,), daemon=True)
        self.thread.start()

    def _read(self, process):
        for raw in process.stdout:
            with self.lock:
                self.lines.append((time.monotonic(), raw.decode("utf-8", "replace").strip()))

    def find(self, start):
        with self.lock:
            for when, line in self.lines:
                if line.startswith(start):
                    return when, line
        return None

    def last(self, start):
        with self.lock:
            found = [line for _, line in self.lines if line.startswith(start)]
        return found[-1] if found else None


def main():
    wendlow, helper, mock_service, wine_run = sys.argv[1:5]
    for name in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
        os.environ.pop(name, None)
    os.environ["NO_PROXY"] = os.environ["no_proxy"] = "localhost,127.0.0.1"
    if not os.environ.get("DISPLAY"):
        fail("no X display (the test command's Windows session provides one)")
    build = os.environ.get("WENDLOW_BINARY_DIR") or os.path.dirname(os.path.abspath(wendlow))
    prefix = os.environ.get("WINEPREFIX") or os.path.join(build, "wineprefix")
    work = tempfile.mkdtemp(prefix="session-end-", dir=build)
    processes = []

    def start(arguments, output, stdin=subprocess.DEVNULL, **options):
        process = subprocess.Popen(arguments, stdin=stdin, stdout=output, stderr=subprocess.STDOUT, **options)
        processes.append(process)
        return process

    # The client's data folder is the prefix's own local application data.
    def data_folders():
        return glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local", "Wendlow"))

    try:
        for folder in data_folders():
            shutil.rmtree(folder, ignore_errors=True)

        port_file = os.path.join(work, "ports.json")
        start(["/usr/bin/python3", "-I", mock_service, "--work-dir", os.path.join(work, "mock"), "--port-file",
               port_file, "--serve", os.path.join(work, "uploads"), "--parent-pid", str(os.getpid()),
               "--idle-limit", "300", "--max-lifetime", "600"], open(os.path.join(work, "service.out"), "w"))
        ports = wait_for("the mock service", lambda: json.loads(read(port_file) or b"null"), 60)
        if "error" in ports:
            fail("the mock did not start: " + ports["error"])
        control(ports, "/replies", {"method": "POST", "path": "/collect", "hold": True})

        program_folder = os.path.join(work, "program")
        os.makedirs(program_folder)
        program = os.path.join(program_folder, "wendlow.exe")
        shutil.copy2(wendlow, program)
        host = "localhost:%d" % ports["https_port"]
        with open(os.path.join(program_folder, "base_config.json"), "w") as f:
            json.dump({"url": host, "api_url": host, "enterprise_team_key": "e2e-team-key",
                       "pull_initial_interval": "00:00:01", "pull_interval": "00:01:00",
                       "push_initial_interval": "00:00:03", "push_interval": "00:00:02",
                       "debug_log_level": 0x18B}, f)
        environment = dict(os.environ, WENDLOW_TEST_CA_FILE=dos_path(ports["ca_file"]))

        window = start([wine_run, helper, "window", TITLE, "240"], subprocess.PIPE, env=environment)
        window_lines = Lines(window)
        wait_for("the helper's window", lambda: window_lines.find("window shown"), 60)
        client = start([wine_run, program], open(os.path.join(work, "client.out"), "w"), env=environment)
        DIAGNOSTICS.append(os.path.join(work, "client.out"))
        DIAGNOSTICS.append(os.path.join(prefix, "drive_c", "users", os.environ.get("USER", "root"), "AppData", "Local",
                                        "Wendlow", "log", "debug_log.txt"))

        def held_upload():
            if client.poll() is not None:
                fail("the client ended early with %s:\n%s" % (client.returncode,
                                                             read(os.path.join(work, "client.out")).decode()))
            return any(r["path"] == "/collect" for r in control(ports, "/requests")["requests"])

        wait_for("an upload the mock holds", held_upload, 120)
        folders = data_folders()
        if len(folders) != 1:
            fail("the client's data folder is not where it was looked for: %s" % folders)
        activities = os.path.join(folders[0], "activities")
        ender = start([wine_run, helper, "end-session"], subprocess.PIPE, stdin=subprocess.PIPE, env=environment)
        ender_lines = Lines(ender)
        if wait_for("the helper to find the Assistant", lambda: ender_lines.find("ready") or ender.poll() is not None,
                    60) is True:
            fail("the helper found no Assistant window: %s" % ender_lines.lines)

        # Records complete while the upload is held; the stop comes 3 s into
        # a title, when its record is open and has lasted a scan or more.
        def title_shown_long_enough():
            with window_lines.lock:
                shown = [(when, line) for when, line in window_lines.lines if line.startswith("title ")]
            age = time.monotonic() - shown[-1][0]
            return shown[-1] if len(shown) >= 2 and 2.8 <= age <= 3.2 else None

        _, line = wait_for("a title open for 3 s", title_shown_long_enough, 30, 0.02)
        open_title = "%s %d" % (TITLE, int(line[len("title "):]))
        before = set(glob.glob(os.path.join(activities, "*.wl[gc]")))
        ender.stdin.write(b"go\n")
        ender.stdin.flush()
        sent = wait_for("the helper's sign-out", lambda: ender_lines.find("sending") or ender.poll() is not None, 30)
        if sent is True:
            fail("the helper ended before it sent: %s" % ender_lines.lines)
        sent_at = sent[0]

        def saved_open_record():
            for path in set(glob.glob(os.path.join(activities, "*.wl[gc]"))) - before:
                if any(row[3] == open_title for row in rows_of(path) if len(row) == 12):
                    return path
            return None

        saved = None
        while time.monotonic() < sent_at + SAVE_LIMIT and not saved:
            saved = saved_open_record()
            time.sleep(0.02)
        if not saved:
            fail("no activity file with the open record '%s' within %.0f s of the stop request (helper: %s)" %
                 (open_title, SAVE_LIMIT, ender_lines.lines))
        took = time.monotonic() - sent_at
        try:
            ender.wait(30)
        except subprocess.TimeoutExpired:
            fail("the Assistant window did not answer the sign-out")
        if ender.returncode != 0:
            fail("the sign-out went wrong: %s" % ender_lines.lines)

        # The held upload goes on; the client, told the session ends, stops.
        control(ports, "/release", {})
        try:
            code = client.wait(60)
        except subprocess.TimeoutExpired:
            fail("the client did not end after the session's end")
        if code != 0:
            fail("the client ended with exit code %s" % code)
        log = read(os.path.join(folders[0], "log", "debug_log.txt")).decode("utf-8", "replace")
        if "[windows_ui::assistant] WM_ENDSESSION: the session ends; saving" not in log:
            fail("the end of the session is not in the log")
        print("PASS: the open record ('%s') was on disk %.2f s after the stop request, the upload still held"
              % (open_title, took), flush=True)
        return 0
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.kill()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
