#!/usr/bin/python3
"""The built-in Assistant page in a real browser (headless Chromium driven by
chromedriver): it announces itself with "assistant_ready", shows what the
client sends it through window.WLX.client, picks up the data key that the
client's document-creation script hands over, and posts the messages of its
buttons. The web view's message channel is a stand-in that records what the
page posts.

    assistant_page_test.py PAGE
"""
import json
import os
import pathlib
import shutil
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_chromium  # noqa: E402

PAGE = None

# What the web view provides before the page's own scripts run: a message
# channel that records, and the client's document-creation script (as the
# client builds it) handing over a data key and the sound setting.
CHANNEL = """
window.__posted = [];
window.chrome = window.chrome || {};
window.chrome.webview = { postMessage: function (m) { window.__posted.push(JSON.parse(JSON.stringify(m))); } };
"""


def bootstrap(data_key, sounds_on):
    key = "null" if not data_key else '"' + data_key.replace("\\", "\\\\").replace('"', '\\"') + '"'
    return ("(function(){var hostKey=" + key + ";var hostSoundsOn=" + ("true" if sounds_on else "false") +
            ";var stored;Object.defineProperty(window,'WLDATA',{configurable:true,enumerable:true,"
            "get:function(){return stored;},set:function(v){if(v&&typeof v==='object'){"
            "v.analytic_api_key=hostKey;v.ui_sounds_on=hostSoundsOn;}stored=v;}});})();")


class AssistantPageTest(unittest.TestCase):
    driver = None

    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix="wendlow-chromium-")
        cls.driver = headless_chromium.start(cls.profile)

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def load(self, data_key="", sounds_on=False):
        # The scripts are installed for the next document, as the web view's
        # document-creation scripts are, then the page is loaded from a file.
        self.driver.execute_cdp_cmd("Page.enable", {})
        for identifier in getattr(self, "_scripts", []):
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})
        self._scripts = []
        for source in (CHANNEL, bootstrap(data_key, sounds_on)):
            answer = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
            self._scripts.append(answer["identifier"])
        self.driver.get(pathlib.Path(PAGE).resolve().as_uri())

    def posted(self):
        return self.driver.execute_script("return window.__posted;")

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def visible(self, element_id):
        return self.driver.find_element(By.ID, element_id).is_displayed()

    def test_the_page_announces_itself_once_it_has_loaded(self):
        self.load()
        self.assertEqual(self.posted(), [{"event": "assistant_ready"}])
        self.assertEqual(self.driver.title, "Wendlow Assistant")

    def test_signed_out_it_offers_the_sign_in_and_posts_its_click(self):
        self.load(data_key="")
        self.assertEqual(self.text("signed-in-state"), "Not signed in")
        self.assertTrue(self.visible("login"))
        self.assertFalse(self.visible("sign-out"))
        self.driver.find_element(By.ID, "login").click()
        self.assertEqual(self.posted()[-1], {"event": "login_clicked"})

    def test_signed_in_it_sees_the_handed_over_key_and_sound_setting(self):
        self.load(data_key='key "with" quotes\\', sounds_on=True)
        self.assertEqual(self.text("signed-in-state"), "Signed in")
        self.assertEqual(self.driver.execute_script("return window.WLDATA.analytic_api_key;"), 'key "with" quotes\\')
        self.assertTrue(self.driver.find_element(By.ID, "sounds").is_selected())
        self.driver.find_element(By.ID, "sign-out").click()
        self.assertEqual(self.posted()[-1], {"event": "sign_out"})

    def test_it_shows_what_the_client_sends(self):
        self.load(data_key="k")
        run = self.driver.execute_script
        run('WLX.client.clientVersion("3.4.4.1");')
        run('WLX.client.dataStatus("Last upload 10:42 <b>ok</b>");')
        self.assertEqual(self.text("version"), "v3.4.4.1")
        # Shown as text, never as markup.
        self.assertEqual(self.text("data-status"), "Last upload 10:42 <b>ok</b>")

        run('WLX.client.setLoggingState({"state":"paused","paused_until":%d,"schedule_override_until":null,'
            '"next_schedule_start":null,"next_schedule_stop":null});' % (1767225600000))
        self.assertEqual(self.text("logging-state"), "Paused")
        self.assertTrue(self.text("logging-detail").startswith("Until "))
        self.assertTrue(self.visible("unpause"))
        self.assertFalse(self.visible("pause-30"))
        self.driver.find_element(By.ID, "unpause").click()
        self.assertEqual(self.posted()[-1], {"event": "unpause"})

        run('WLX.client.setGlobalState( {"state_type":1,"strict_focus":true} )')
        self.assertEqual(self.text("focus-state"), "Focus session running")
        self.assertTrue(self.driver.find_element(By.ID, "strict-focus").is_selected())
        run('WLX.client.timerTick({"kind":"focus_session","display":"00:24:59","secondsRemaining":1499,'
            '"secondsSinceStart":1,"percentComplete":0.0007});')
        self.assertEqual(self.text("focus-time"), "00:24:59 left")
        self.driver.find_element(By.ID, "focus-stop").click()
        self.assertEqual(self.posted()[-1], {"event": "start_hushblock", "duration": 0})
        run("WLX.client.swapFocus(false);")
        self.assertEqual(self.text("focus-state"), "No focus session")
        self.assertEqual(run("return WLX.client.ping();"), "pong")

    def test_its_buttons_post_the_messages_the_client_reads(self):
        self.load(data_key="k")
        self.driver.execute_script('WLX.client.setLoggingState({"state":"logging"});')
        clicks = [
            ("pause-30", {"event": "pause", "duration": 30}),
            ("pause-tomorrow", {"event": "pause", "duration": ""}),
            ("focus-start", {"event": "start_hushblock", "duration": 25}),
            ("help", {"event": "open_help"}),
            ("check-version", {"event": "check_version"}),
            ("strict-focus", {"event": "strict_focus_toggle", "enabled": True}),
            ("dark-mode", {"event": "set_dark_mode", "enabled": True}),
            ("close", {"event": "close_assistant_window"}),
            ("quit", {"event": "quit"}),
        ]
        for element_id, expected in clicks:
            self.driver.find_element(By.ID, element_id).click()
            self.assertEqual(self.posted()[-1], expected, element_id)


if __name__ == "__main__":
    PAGE = sys.argv.pop(1)
    result = unittest.main(verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
