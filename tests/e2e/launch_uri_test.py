#!/usr/bin/python3
"""End-to-end test of one client per session and its "wendlow://" links, in
real processes of the real executable against the mock service:

    launch_uri_test.py WENDLOW MOCK_SERVICE [--wine WINE_RUN --helper CLIENT_HELPER]

With --wine the executable is the Windows build, run under wine through
scripts/wine-run.sh (the test run's X server and wine server), and
CLIENT_HELPER answers its message box as a user would. What the program
shows is read from its debug log (the exe may have no console) and, for the
Linux build, from the lines its stand-ins print. It checks:
  - a first start with a sign-in link signs in with its token before it
    starts, then runs as the one instance;
  - a second start with a link hands it over and ends with exit code 0,
    without starting a client of its own; the first reads it within about a
    second and shows what it asked for (its printed lines);
  - a second start without a link logs "Wendlow is already running,
    exiting." and ends with 0;
  - a second sign-in link while signed in is asked about, and the user's
    Cancel leaves the account as it was: no second sign-in;
  - the first then stops in order (SIGTERM; under wine the tray menu's Quit);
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
    parser.add_argument("--helper", help="the Windows build's client_helper, which answers its message box")
    args = parser.parse_args()
    if args.wine and not args.helper:
        parser.error("--wine needs --helper")
    no_proxies()
    # wine needs its X server (the test run's); the Linux build tracks
    # nothing here and needs none.
    slow = 3.0 if args.wine else 1.0

    run = Run()
    try:
        ports = run.start_mock(args.mock_service)
        client = Client(run, args.wendlow, ports, {"debug_log_level": 0x42}, wine_run=args.wine)
        # The Linux stand-in's confirm box answers Cancel when nobody said
        # otherwise; under wine the helper presses the real box's button.
        client.environment.pop("WENDLOW_CONFIRM_ANSWER", None)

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
                 lambda: "send_javascript_to_assistant_webview: WLX.client.openFocusSessionWindow();" in client.log(),
                 10 * slow, 0.02)
        if not args.wine and not shown("Window shown: Wendlow Assistant"):
            fail("the stand-in did not show the Assistant for the focus link:\n" + read(first_output).decode())
        shown_after = time.monotonic() - handed_over

        if "Wendlow is already running, exiting." in client.log():
            fail("the second start that handed its link over said that the client runs already")

        # ---- a second start without a link ----
        second_start([], "without a link")
        if client.log().count("Wendlow is already running, exiting.") != 1:
            fail("the second start without a link did not say that the client runs already")

        # ---- a second sign-in link while signed in ----
        second_start(["wendlow://activate?token=%s" % SECOND_TOKEN], "with a second sign-in link")
        question = "This computer is already signed in to Wendlow."
        if args.wine:
            answer = subprocess.run([args.wine, args.helper, "answer", "Wendlow", "cancel"], env=client.environment,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    timeout=120)
            said = answer.stdout.decode("utf-8", "replace")
            if answer.returncode != 0 or ("box: " + question) not in said:
                fail("no box asked before the switch of accounts: %s" % said)
        else:
            wait_for("the first instance to ask before it switches accounts",
                     lambda: any(line.startswith("Confirm box: Wendlow: " + question) and line.endswith("[Cancel]")
                                 for line in read(first_output).decode("utf-8", "replace").splitlines()),
                     10 * slow, 0.02)
        wait_for("the refused switch of account in the log",
                 lambda: "sign-in with the link's token declined" in client.log(), 10 * slow, 0.02)
        if [a.get("token") for a in activations()] != [FIRST_TOKEN]:
            fail("a second sign-in reached the service although the user refused it: %s" % activations())

        # ---- the first instance stops: SIGTERM, or under wine the tray menu's Quit ----
        if args.wine:
            quit_posted = subprocess.run([args.wine, args.helper, "command", "40002"], env=client.environment,
                                         input=b"go\n", stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                         timeout=120)
            if quit_posted.returncode != 0:
                fail("the tray menu's Quit could not be posted: %s" % quit_posted.stdout.decode("utf-8", "replace"))
        else:
            first.send_signal(signal.SIGTERM)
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
