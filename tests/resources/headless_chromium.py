"""Headless Chromium for the page's tests, kept on loopback: every host name
but the loopback ones fails to resolve, and the browser's own background
traffic (updates, sync, safe browsing, sign-in) is off, so a test never
reaches or looks up an outside host."""
import shutil

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

LOOPBACK_ONLY = ("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1")
QUIET = (
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-default-apps",
    "--disable-domain-reliability",
    "--disable-sync",
    "--disable-client-side-phishing-detection",
    "--no-default-browser-check",
    "--no-pings",
    "--metrics-recording-only",
)


def start(profile, *arguments):
    """A driven browser with its own profile folder; arguments are added."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                     "--user-data-dir=" + profile, LOOPBACK_ONLY) + QUIET + tuple(arguments):
        options.add_argument(argument)
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(10)
    return driver
