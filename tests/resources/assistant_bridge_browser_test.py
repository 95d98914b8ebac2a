#!/usr/bin/python3
"""The built-in Assistant page and the client's page bridge talking to each
other, end to end: the page in a real browser (headless Chromium driven by
chromedriver), the client's real UI logic and bridge in a relay program of
the test (assistant_bridge_relay) that runs them over the fake web view.

The web view's channel is a stand-in installed before the page's scripts:
window.chrome.webview.postMessage sends each message, with the address of
the document that posted it, over a websocket to the relay on 127.0.0.1;
every script the client runs in the page comes back over it and runs in the
page, as the web view's script calls do (outside the page's content
security policy, as theirs). The client's own bootstrap script
is installed beside it, as built by the client.

    assistant_bridge_browser_test.py RELAY ARTEFACTS_FOLDER
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_chromium  # noqa: E402

RELAY = None
ARTEFACTS = None

CHANNEL = """
(function () {
  if (window.top !== window) return;  // the web view's channel is the top document's
  var waiting = [];
  var socket = new WebSocket("ws://127.0.0.1:%d/");
  socket.onopen = function () { while (waiting.length) socket.send(waiting.shift()); };
  socket.onmessage = function (e) { (0, eval)(e.data); };
  window.__relaySocket = socket;
  window.chrome = window.chrome || {};
  window.chrome.webview = { postMessage: function (m) {
    var frame = JSON.stringify({ source: location.href, message: JSON.stringify(m) });
    if (socket.readyState === 1) socket.send(frame); else waiting.push(frame);
  } };
})();
"""


def wait_for(condition, what, limit=15.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Relay:
    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.hello = self._answer()

    def _answer(self):
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise AssertionError("the relay ended")
            if line.startswith("relay: "):
                return json.loads(line[len("relay: "):])

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self._answer()

    def state(self):
        return self.ask("state")

    def calls(self, operation):
        return [call[1:] for call in self.state()["calls"] if call[0] == operation]

    def close(self):
        try:
            self.ask("done")
        finally:
            self.process.stdin.close()
            rest = self.process.stdout.read()
            code = self.process.wait(timeout=30)
            if code != 0:
                raise AssertionError("the relay failed (%d):\n%s" % (code, rest))


class AssistantBridgeBrowserTest(unittest.TestCase):
    def setUp(self):
        self.relay = Relay(RELAY)
        self.profile = tempfile.mkdtemp(prefix="wendlow-chromium-")
        self.driver = headless_chromium.start(self.profile, "--window-size=420,900")
        self.driver.execute_cdp_cmd("Page.enable", {})
        # The web view runs the client's scripts whatever the page's content
        # security policy says (it forbids eval); so does the stand-in here.
        self.driver.execute_cdp_cmd("Page.setBypassCSP", {"enabled": True})
        for source in (CHANNEL % self.relay.hello["port"], self.relay.hello["bootstrap"]):
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def tearDown(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.relay.close()

    def load_page(self):
        self.driver.get(self.relay.hello["page_address"])
        wait_for(lambda: self.relay.state()["page_ready"], "the client to hear assistant_ready")
        wait_for(lambda: self.text("version") == "v3.4.4.1", "the client's version on the page")

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()

    def screenshot(self, name):
        os.makedirs(ARTEFACTS, exist_ok=True)
        path = os.path.join(ARTEFACTS, name)
        self.driver.save_screenshot(path)
        return path

    def test_the_ready_page_gets_the_client_state_and_the_key_in_its_top_frame(self):
        self.load_page()
        self.assertEqual(self.text("signed-in-state"), "Signed in")
        self.assertEqual(self.driver.execute_script("return window.WLDATA.analytic_api_key;"),
                         self.relay.hello["data_key"])
        # The logging state and the strict-focus setting arrive unasked.
        wait_for(lambda: self.text("logging-state") == "Tracking", "the logging state")
        self.assertFalse(self.driver.find_element(By.ID, "strict-focus").is_selected())

        # A frame inside the page gets no key, though the same script runs
        # there.
        self.driver.execute_script(
            "var f = document.createElement('iframe'); f.id = 'inner'; f.src = location.href;"
            "document.body.appendChild(f);")
        inner = wait_for(lambda: self.driver.find_elements(By.ID, "inner"), "the inner frame")[0]
        self.driver.switch_to.frame(inner)
        wait_for(lambda: self.driver.execute_script("return document.readyState === 'complete';"), "its document")
        self.assertEqual(self.text("signed-in-state"), "Not signed in")
        self.assertIsNone(self.driver.execute_script(
            "return window.WLDATA ? (window.WLDATA.analytic_api_key || null) : null;"))
        self.driver.switch_to.default_content()

    def test_a_press_in_the_page_reaches_the_users_action_and_its_result_shows(self):
        self.load_page()
        wait_for(lambda: self.text("logging-state") == "Tracking", "the logging state")
        self.click("help")
        wait_for(lambda: self.relay.calls("show_troubleshooting_window"), "the troubleshooting window")

        self.click("pause-30")
        wait_for(lambda: self.relay.state()["paused"], "the client paused")
        wait_for(lambda: self.text("logging-state") == "Paused", "the page showing the pause")
        self.click("unpause")
        wait_for(lambda: not self.relay.state()["paused"], "the client unpaused")
        wait_for(lambda: self.text("logging-state") == "Tracking", "the page tracking again")

        self.click("dark-mode")
        wait_for(lambda: self.relay.calls("set_assistant_dark_mode") == [["true"]], "dark window chrome")

        self.relay.ask("visible")
        self.click("focus-start")
        wait_for(lambda: self.relay.state()["focus_state"] == 2, "a focus session in the client")
        wait_for(lambda: self.text("focus-time").endswith(" left"), "the session's clock on the page")
        self.assertEqual(self.text("focus-state"), "Focus session running")

        # With Strict Focus on, the client refuses to stop the session or
        # quit, and tells the user so.
        self.click("strict-focus")
        wait_for(lambda: self.relay.state()["strict_focus"], "Strict Focus on in the client")
        self.assertTrue(self.driver.find_element(By.ID, "strict-focus").is_selected())
        self.click("focus-stop")
        self.click("quit")
        wait_for(lambda: len(self.relay.calls("ux_display_alert_message")) == 2, "the two refusals shown")
        self.assertEqual(self.relay.calls("ux_display_alert_message"), [
            ["Strict Focus is on. You can stop it when this Focus Session ends."],
            ["Strict Focus is on. You can quit Wendlow when this Focus Session ends."]])
        state = self.relay.state()
        self.assertEqual(state["focus_state"], 2)
        self.assertEqual(self.relay.calls("quit"), [])
        self.screenshot("assistant_bridge_focus_session.png")

    def test_a_change_in_the_client_reaches_the_page_and_the_page_answers(self):
        self.load_page()
        self.relay.ask("pause 15")
        wait_for(lambda: self.text("logging-state") == "Paused", "the tray's pause on the page")
        self.assertTrue(self.text("logging-detail").startswith("Until "))
        self.screenshot("assistant_bridge_paused.png")
        self.relay.ask("unpause")
        wait_for(lambda: self.text("logging-state") == "Tracking", "the tray's unpause on the page")

        # The feed: the client tells the page, the page says it has read it.
        self.relay.ask("feed")
        wait_for(lambda: not self.relay.state()["feed_updated"], "the page's feed_read")

        # A reload announces the page again, and it gets everything again.
        self.driver.refresh()
        wait_for(lambda: self.text("version") == "v3.4.4.1", "the version after a reload")
        wait_for(lambda: self.text("logging-state") == "Tracking", "the logging state after a reload")

    def test_another_document_is_not_heard_and_gets_no_key(self):
        copy_folder = tempfile.mkdtemp(prefix="wendlow-other-page-")
        try:
            other = os.path.join(copy_folder, "wlx.html")
            shutil.copyfile(self.relay.hello["page_file"], other)
            self.driver.get(pathlib.Path(other).as_uri())
            wait_for(lambda: self.driver.execute_script(
                "return window.__relaySocket && window.__relaySocket.readyState === 1;"), "the channel")
            self.assertEqual(self.text("signed-in-state"), "Not signed in")
            self.click("quit")
            self.click("help")
            self.assertFalse(self.relay.state()["page_ready"])
            # The cached page's own messages, sent after those, are heard:
            # by then the relay has handled the other document's too.
            self.load_page()
            state = self.relay.state()
            self.assertEqual([call for call in state["calls"] if call[0] in ("quit", "show_troubleshooting_window")],
                             [])
            self.click("quit")
            wait_for(lambda: self.relay.calls("quit"), "the cached page's quit")
        finally:
            shutil.rmtree(copy_folder, ignore_errors=True)


if __name__ == "__main__":
    RELAY = sys.argv.pop(1)
    ARTEFACTS = sys.argv.pop(1)
    result = unittest.main(verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
