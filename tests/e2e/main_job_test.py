#!/usr/bin/python3
"""End-to-end test of the real executable: the main job against the mock
service on a virtual X display.

    main_job_test.py WENDLOW DEMO_WINDOWS MOCK_SERVICE

Starts Xvfb, a couple of demo windows whose titles change, and the mock in
its serving mode; runs the client with short intervals from a first-run
settings file and checks:
  - it signs in with the team key and uploads activity files whose rows
    carry the windows it saw, with the upload's fields;
  - the first pull cycle pulled the settings, the browser-support table and
    the messages, and the settings were merged in; the log holds the start
    and stop lines in order;
  - after SIGTERM in the middle of a record, that open record is in the
    activity file written at stop, and the next start uploads it.
Every wait is bounded; everything talks over loopback only.
"""

import base64
import csv
import glob
import gzip
import io
import json
import os
import signal
import subprocess
import sys
import time

from harness import Client, Run, control, fail, fields_of, no_proxies, read, script_replies, wait_for

# Titles change this often; the scanner looks once a second.
STEP_SECONDS = 4.0


def rows_of(data, gzipped):
    if gzipped:
        data = gzip.decompress(data)
    return list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))


def stop_client(client, which):
    client.send_signal(signal.SIGTERM)
    try:
        code = client.wait(30)
    except subprocess.TimeoutExpired:
        fail("%s did not stop within 30 s of SIGTERM" % which)
    if code != 0:
        fail("%s stopped with exit code %s" % (which, code))


def main():
    wendlow, demo_windows, mock_service = sys.argv[1:4]
    no_proxies()

    run = Run()
    try:
        work = run.work
        # A display of its own, with no window manager: the demo windows
        # name the window in front themselves.
        run.start_display()
        uploads = os.path.join(work, "uploads")
        ports = run.start_mock(mock_service, uploads)

        demo_out = os.path.join(work, "demo_windows.out")
        run.start([demo_windows, "--windows", "2", "--period", str(STEP_SECONDS)],
                  stdout=open(demo_out, "w"), stderr=subprocess.STDOUT)
        wait_for("the demo windows", lambda: b"ready" in read(demo_out), 30)

        program = Client(run, wendlow, ports, {
            "enterprise_team_key": "e2e-team-key",
            "pull_initial_interval": "00:00:01", "pull_interval": "00:00:02",
            "push_initial_interval": "00:00:05", "push_interval": "00:00:04",
            "debug_log_level": 0x18A})
        data_folder = program.data_folder
        activities = program.activities

        def kept_uploads():
            return sorted(glob.glob(os.path.join(uploads, "*")))

        # The service's settings carry a value that the pull cycle merges in.
        script_replies(ports, {"method": "POST", "path": "/config", "json": {"config": {"idle_time_away": 777}}})

        # ---- first run: sign in, pull, track, upload ----
        client, first_output = program.start()
        wait_for("a first upload", lambda: kept_uploads() or client.poll() is not None, 90)
        if client.poll() is not None:
            fail("the client ended early with %s:\n%s" % (client.returncode, read(first_output).decode()))
        requests = control(ports, "/requests")["requests"]
        activations = [r for r in requests if r["path"] == "/activate"]
        if not activations or fields_of(activations[0]).get("enterprise_team_key", {}).get("value") != "e2e-team-key":
            fail("no sign-in with the team key reached the service")
        collects = [r for r in requests if r["path"] == "/collect"]
        if not collects:
            fail("the upload was kept but not recorded")
        fields = fields_of(collects[0])
        names = [part["name"] for part in collects[0]["parts"]]
        if names[:6] != ["account_key", "computer_name", "os_username", "client_version", "os_id", "data_version"]:
            fail("upload fields out of order: %s" % names)
        if fields["account_key"]["value"] != "mock-account-key" or fields["client_version"]["value"] != "3.4.4.1":
            fail("upload without the signed-in account or version: %s" % {k: v.get("value") for k, v in fields.items() if k != "file"})
        upload_name = fields["file"]["filename"]
        if fields["gz"]["value"] != "1" or not upload_name.endswith(".wlg"):
            fail("activity file not sent as gzip: %s gz=%s" % (upload_name, fields["gz"]["value"]))
        if fields["file_uuid"]["value"] != upload_name[:-4]:
            fail("file_uuid %s does not name the file %s" % (fields["file_uuid"]["value"], upload_name))
        rows = rows_of(base64.b64decode(fields["file"]["data_base64"]), True)
        if not rows:
            fail("the first upload holds no rows")
        for row in rows:
            if len(row) != 12 or row[0] != "demo_windows" or not row[3].startswith("Demo window "):
                fail("row does not show the window in front: %s" % row)
            if not (len(row[5]) == 19 and len(row[6]) == 19 and row[5] <= row[6]):
                fail("row times are not a start and an end: %s" % row)

        # The first pull cycle: the settings, the browser-support table, then
        # the messages, and the settings merged in and saved.
        pulled = [r["path"] for r in requests if r["path"] in ("/config", "/api/client_browser_support", "/messages")]
        if pulled[:3] != ["/config", "/api/client_browser_support", "/messages"]:
            fail("the first pull cycle asked for %s" % pulled)
        settings_text = read(os.path.join(data_folder, "wendlowd.json")).decode("utf-8", "replace")
        try:
            saved = json.loads(settings_text)
        except ValueError:
            fail("the settings file is not JSON: %r" % settings_text[:200])
        if saved.get("idle_time_away") != 777:
            fail("the pulled settings were not applied: idle_time_away = %r" % saved.get("idle_time_away"))
        if "account_key" not in saved or "mock-account-key" in settings_text:
            fail("the signed-in account key is not kept (protected) in the settings file")

        # ---- SIGTERM in the middle of a record ----
        def front_titles():
            return [line[len("front: "):] for line in read(demo_out).decode().splitlines() if line.startswith("front: ")]

        # After a title changed and two scans saw it: the new record is open
        # and has a length (a record ends at the last scan that saw it).
        seen = len(front_titles())
        wait_for("a title change", lambda: len(front_titles()) > seen, 10, 0.02)
        time.sleep(2.6)
        open_title = front_titles()[-1]
        stop_client(client, "the first run")
        pending = sorted(glob.glob(os.path.join(activities, "*.wl[gc]")))
        written = [row for path in pending for row in rows_of(read(path), path.endswith(".wlg"))]
        if not any(row[3] == open_title for row in written):
            fail("the open record '%s' is not in the activity file written at stop: %s" % (open_title, written))

        log = program.log()
        order = ["***** Attempting to start Wendlow v3.4.4.1*****", "***** Starting Wendlow *****", "  Gui Started",
                 "  Scanner Started", "  Pusher Started", "  Puller Started", "[main] Stop requested (SIGTERM)",
                 "  Gui Stopped", "[daemon::continuous_scanning] Thread stopping", "***** Exiting Wendlow *****"]
        at = 0
        for line in order:
            found = log.find(line, at)
            if found < 0:
                fail("log line '%s' missing or out of order" % line)
            at = found
        if "[daemon::continuous_pulling] Thread stopping" not in log or "[daemon:continuous_pushing] Thread stopping" not in log:
            fail("a worker thread did not log its stop")

        # ---- the next start uploads what the stop wrote ----
        uploaded_before = len(kept_uploads())
        client = program.start()[0]

        def uploaded_open_record():
            for path in kept_uploads()[uploaded_before:]:
                for row in rows_of(read(path), path.endswith(".wlg")):
                    if row[3] == open_title:
                        return True
            return False

        wait_for("the record open at the stop to be uploaded by the next start",
                 lambda: uploaded_open_record() or client.poll() is not None, 90)
        if client.poll() is not None:
            fail("the second run ended early with %s" % client.returncode)
        stop_client(client, "the second run")
        print("PASS: %d uploads; the record open at SIGTERM ('%s') went out with the next start"
              % (len(kept_uploads()), open_title), flush=True)
        return 0
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(main())
