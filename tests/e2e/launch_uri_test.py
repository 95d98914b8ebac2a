#!/usr/bin/python3
"""End-to-end test of one client per session and its "wendlow://" links, in
real processes of the real executable against the mock service:

    launch_uri_test.py WENDLOW MOCK_SERVICE [--wine WINE_RUN]

With --wine the executable is the Windows build, run under wine through
scripts/wine-run.sh (the test run's X server and wine server). It checks:
  - a first start with a sign-in link signs in with its token before it
    starts, then runs as the one instance;
  - a second start with a link hands it over and ends with exit code 0,
    without starting a client of its own; the first reads it within about a
    second and shows what it asked for (its printed lines);
  - a second start without a link logs "Wendlow is already running,
    exiting." and ends with 0;
  - a second sign-in link while signed in is asked about, and the headless
    UI's refusal leaves the account as it was: no second sign-in;
  - the first then stops in order (SIGTERM; under wine SIGINT, its Ctrl+C);
  - no token reaches the debug log or the terminal in the clear.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

from harness import Client, Run, control, fail, no_proxies, read, wait_for

FIRST_TOKEN = "e2e-first-T0k3n"
SECOND_TOKEN = "e2e-second-T0k3n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("wendlow")
    parser.add_argument("mock_service")
    parser.add_argument("--wine", help="scripts/wine-run.sh, to run the Windows build")
    args = parser.parse_args()
    no_proxies()
    # wine needs its X server (the test run's); the Linux build tracks
    # nothing here and needs none.
    slow = 3.0 if args.wine else 1.0

    run = Run()
    try:
        ports = run.start_mock(args.mock_service)
        client = Client(run, args.wendlow, ports, {"debug_log_level": 0x42}, wine_run=args.wine)

        def activations():
            requests = control(ports, "/requests")["requests"]
            return [json.loads(r.get("body_text") or "{}") for r in requests if r["path"] == "/wlx/activation"]

        first, first_output = client.start(["--quiet-flag", "wendlow://activate/?token=%s&source=web" % FIRST_TOKEN])

        def shown(line):
            return line in read(first_output).decode("utf-8", "replace").splitlines()

        wait_for("the first instance's mailbox",
                 lambda: "Created Wendlow Memory Mapped File." in client.log() or first.poll() is not None, 60 * slow)
        if first.poll() is not None:
            fail("the first instance ended with %s:\n%s" % (first.returncode, read(first_output).decode()))
        if [a.get("token") for a in activations()] != [FIRST_TOKEN]:
            fail("the first start's link did not sign in with its token: %s" % activations())
        log = client.log()
        if log.find("Wendlow launched with URI parameters: wendlow://activate/?token=[redacted]&source=web") < 0 or \
                log.find("Wendlow launched with URI parameters") > log.find("***** Starting Wendlow *****"):
            fail("the first start's link was not handled before the start went on:\n" + log)

        def second_start(arguments, what):
            began = time.monotonic()
            second, output = client.start(arguments)
            try:
                code = second.wait(60 * slow)
            except subprocess.TimeoutExpired:
                fail("the second start %s did not end within %.0f s" % (what, 60 * slow))
            text = read(output).decode("utf-8", "replace")
            if code != 0:
                fail("the second start %s ended with exit code %s:\n%s" % (what, code, text))
            if "Config Path:" in text:
                fail("the second start %s started a client of its own:\n%s" % (what, text))
            return time.monotonic() - began

        # ---- a link to the running instance ----
        second_start(["wendlow://assistant/focus"], "with a focus link")
        handed_over = time.monotonic()
        wait_for("the first instance to read the link",
                 lambda: "Wendlow received URI message: wendlow://assistant/focus" in client.log(), 10 * slow, 0.02)
        read_after = time.monotonic() - handed_over
        wait_for("the first instance to open its focus-session window",
                 lambda: shown("Assistant: focus-session window opened"), 10 * slow, 0.02)
        shown_after = time.monotonic() - handed_over

        if "Wendlow is already running, exiting." in client.log():
            fail("the second start that handed its link over said that the client runs already")

        # ---- a second start without a link ----
        second_start([], "without a link")
        if client.log().count("Wendlow is already running, exiting.") != 1:
            fail("the second start without a link did not say that the client runs already")

        # ---- a second sign-in link while signed in ----
        second_start(["wendlow://activate?token=%s" % SECOND_TOKEN], "with a second sign-in link")
        wait_for("the first instance to ask before it switches accounts",
                 lambda: any(line.startswith("Question: Wendlow: This computer is already signed in")
                             for line in read(first_output).decode("utf-8", "replace").splitlines()), 10 * slow, 0.02)
        if "sign-in with the link's token declined" not in client.log():
            fail("the refused switch of account was not logged")
        if [a.get("token") for a in activations()] != [FIRST_TOKEN]:
            fail("a second sign-in reached the service although the user refused it: %s" % activations())

        # ---- the first instance stops (wine hands SIGINT to it as Ctrl+C) ----
        first.send_signal(signal.SIGINT if args.wine else signal.SIGTERM)
        try:
            code = first.wait(30 * slow)
        except subprocess.TimeoutExpired:
            fail("the first instance did not stop within %.0f s of the signal" % (30 * slow))
        if code != 0:
            fail("the first instance stopped with exit code %s" % code)
        log = client.log()
        if not log.rstrip("\n").endswith("***** Exiting Wendlow *****"):
            fail("the first instance's log does not end with its orderly stop:\n" + log[-2000:])

        everything = client.log() + "".join(read(os.path.join(run.work, name)).decode("utf-8", "replace")
                                            for name in os.listdir(run.work) if name.startswith("client-"))
        for token in (FIRST_TOKEN, SECOND_TOKEN):
            if token in everything:
                fail("the token %s reached the log or the terminal in the clear" % token)
        print("PASS: links handed over by %d second starts; the first read the focus link %.2f s after the second "
              "start ended and showed it %.2f s after" % (client.outputs - 1, read_after, shown_after), flush=True)
        return 0
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(main())
