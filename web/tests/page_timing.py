#!/usr/bin/env python3
"""Times the page's search in headless Chromium: for each set of fields, the
time from setting the address to the page's "done" state, the median of a few
runs. A measurement, not a test: it prints figures and checks nothing.

    web/tests/page_timing.py --page build-web/gpsdo-dividers.html [--runs 5] [F1 F2 FIN ...]

Without fields it times the inputs the README quotes: long outputs a rounding
apart, three fields of 1000 digits, and a short input for comparison."""
import argparse
import os
import shutil
import statistics
import tempfile
import time
from urllib.parse import quote

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def default_cases():
    zeros = lambda n: "0" * n
    return [
        ("24.576", "22.5792", "10"),
        ("1kHz", "1kHz", "10MHz"),
        ("1000." + zeros(37) + "1", "1000", "2kHz"),
        ("1000." + zeros(296) + "1", "1000", "2kHz"),
        ("1000." + zeros(995) + "1", "1000." + zeros(990) + "3", "10MHz"),
        ("1000." + zeros(995) + "1", "1000." + zeros(990) + "3", "10000000." + zeros(990) + "7"),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("fields", nargs="*", help="F1 F2 FIN, as often as wanted")
    args = parser.parse_args()
    if len(args.fields) % 3:
        parser.error("fields come in threes: F1 F2 FIN")
    cases = [tuple(args.fields[i:i + 3]) for i in range(0, len(args.fields), 3)] or default_cases()

    profile = tempfile.mkdtemp(prefix="gpsdo-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
    for a in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--disable-extensions",
              "--window-size=1280,1000", f"--user-data-dir={profile}"]:
        options.add_argument(a)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    url = "file://" + os.path.abspath(args.page)
    state = "return document.body.dataset.state"
    try:
        for F1, F2, FIN in cases:
            times = []
            for _ in range(args.runs):
                driver.get("about:blank")
                driver.get(url)
                WebDriverWait(driver, 120, poll_frequency=0.005).until(
                    lambda d: d.execute_script(state) in ("done", "idle"))
                start = time.monotonic()
                driver.execute_script("location.hash = arguments[0]", "#" + "&".join(
                    f"{k}={quote(v, safe='/')}" for k, v in (("F1", F1), ("F2", F2), ("FIN", FIN))))
                WebDriverWait(driver, 120, poll_frequency=0.005).until(
                    lambda d: d.execute_script(state) not in ("done", "idle"))
                WebDriverWait(driver, 600, poll_frequency=0.005).until(
                    lambda d: d.execute_script(state) in ("done", "idle"))
                times.append(time.monotonic() - start)
            name = " ".join(v if len(v) <= 24 else f"{v[:12]}…({len(v)} chars)" for v in (F1, F2, FIN))
            print(f"{statistics.median(times):8.3f} s  (of {args.runs})  {name}", flush=True)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
