#!/usr/bin/python3
"""The web page in a real browser: headless Chromium from Debian's packages,
driven by Debian's Selenium and chromedriver, the page opened from file://.

  /usr/bin/python3 web/tests/browser_test.py --page build-web/gpsdo-dividers.html \
      --program build/gpsdo-dividers [--screenshot doc/web-page.png]
  ... --measure     the speed figures instead of the tests

The page must show what the native command line prints: its tables against
`plan ... --format json`, its downloads byte for byte against `--format
json|csv`, its register text against `--registers --pick K`, its check tab
against `check`. Chromium is found on PATH, or named by GPSDO_CHROMIUM (and
chromedriver by GPSDO_CHROMEDRIVER).
"""
import argparse
import functools
import http.server
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from fractions import Fraction
from urllib.parse import quote

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None  # the command line of this script


# ---- the browser -------------------------------------------------------------
def find_program(env, *names):
    if os.environ.get(env):
        return os.environ[env]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise unittest.SkipTest(f"{names[0]} not found: install Debian's chromium and chromium-driver, or set {env}")


class Browser:
    """One headless Chromium with a fresh profile, its downloads in a folder of
    its own, its console and network events logged."""

    def __init__(self, width=1280, height=1000):
        self.profile = tempfile.mkdtemp(prefix="gpsdo-chromium-")
        self.downloads = tempfile.mkdtemp(prefix="gpsdo-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = find_program("GPSDO_CHROMIUM", "chromium", "chromium-browser")
        for a in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--disable-quic",
                  "--disable-default-apps", "--disable-extensions", "--lang=en-US", "--hide-scrollbars",
                  f"--window-size={width},{height}", f"--user-data-dir={self.profile}"]:
            options.add_argument(a)
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root; anyone else keeps it.
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {"download.default_directory": self.downloads,
                                                  "download.prompt_for_download": False})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        service = Service(find_program("GPSDO_CHROMEDRIVER", "chromedriver"))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.console = []  # every console entry so far
        self.requests = []  # every URL the page asked for

    def collect_logs(self):
        self.console += self.driver.get_log("browser")
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)


def page_url(hash_part=""):
    return "file://" + os.path.abspath(ARGS.page) + hash_part


def hash_of(F1, F2, FIN):
    return "#" + "&".join(f"{k}={quote(v, safe='/')}" for k, v in (("F1", F1), ("F2", F2), ("FIN", FIN)))


def download_name(F1, F2, FIN, fmt):
    """The name the page gives a download: the inputs in it, "200/3" as "200_3"."""
    part = lambda v: re.sub(r"[^A-Za-z0-9.+-]+", "_", v.strip())[:40] or "_"
    return f"gpsdo-dividers-plan-{part(F1)}-{part(F2)}-{part(FIN)}.{fmt}"


def contrast(a, b):
    """WCAG's contrast ratio of two CSS rgb() colours."""
    def luminance(css):
        channels = [int(x) / 255 for x in css[css.index("(") + 1:css.index(")")].split(",")[:3]]
        r, g, b = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def axe_source():
    """axe-core's script, from --axe or GPSDO_AXE (tools/test-all installs npm's
    axe-core in build-axe); the test is skipped without it."""
    path = ARGS.axe or os.environ.get("GPSDO_AXE")
    if not path:
        raise unittest.SkipTest("no axe-core: give --axe node_modules/axe-core/axe.min.js or set GPSDO_AXE")
    with open(path, encoding="utf-8") as f:
        return f.read()


# ---- the native command line ---------------------------------------------------
def run_program(*args):
    return subprocess.run([ARGS.program, *args], capture_output=True, timeout=120)


def plan_json(F1, F2, FIN):
    result = run_program("plan", F1, F2, FIN, "--format", "json")
    if result.returncode not in (0, 1):
        raise AssertionError(result.stderr.decode())
    return json.loads(result.stdout)


def fraction(text):
    return Fraction(text)


def exact_text(value):
    """search::ExactText of a Fraction: the decimal when it terminates, else n/d."""
    den = value.denominator
    twos = fives = 0
    while den % 2 == 0:
        den //= 2
        twos += 1
    while den % 5 == 0:
        den //= 5
        fives += 1
    if den != 1:
        return f"{value.numerator}/{value.denominator}"
    places = max(twos, fives)
    scaled = value * 10 ** places
    assert scaled.denominator == 1
    digits = str(abs(scaled.numerator)).rjust(places + 1, "0")
    whole, part = digits[:len(digits) - places], digits[len(digits) - places:].rstrip("0")
    return ("-" if value < 0 else "") + whole + ("." + part if part else "")


# ---- the page --------------------------------------------------------------------
class PageTest(unittest.TestCase):
    """One browser for every test; each test opens the page afresh."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.collect_logs()
        cls.browser.quit()

    def tearDown(self):
        # No test may leave an error in the console.
        self.browser.collect_logs()
        errors = [e for e in self.browser.console if e["level"] in ("SEVERE", "ERROR")]
        self.browser.console = []
        self.assertEqual(errors, [], "errors in the browser's console")

    # -- driving the page --
    def open(self, hash_part=""):
        self.driver.get("about:blank")
        self.driver.get(page_url(hash_part))
        self.wait_done()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_done(self, timeout=60):
        try:
            WebDriverWait(self.driver, timeout, poll_frequency=0.02).until(
                lambda d: d.execute_script("return document.body.dataset.state") in ("done", "idle"))
        except TimeoutException:
            self.fail("the page did not finish: " + self.js("return document.getElementById('status').textContent"))

    def set_fields(self, F1, F2, FIN):
        """Sets the three fields at once, as a paste would, and waits for the plans."""
        self.js("""
            const [F1, F2, FIN] = arguments;
            document.getElementById('F1').value = F1;
            document.getElementById('F2').value = F2;
            document.getElementById('FIN').value = FIN;
            document.getElementById('FIN').dispatchEvent(new Event('input'));""", F1, F2, FIN)
        self.wait_done()

    def table(self, table_id):
        """The rows of a table as the user reads them: each cell's exact value
        (without its decimal reading), or its text."""
        return self.js("""
            const rows = [];
            for (const tr of document.querySelectorAll('#' + arguments[0] + ' tbody tr')) {
              rows.push([...tr.children].map((cell) => {
                const exact = cell.querySelector('.exact');
                return (exact ? exact.textContent : cell.textContent).trim();
              }));
            }
            return rows;""", table_id)

    def visible(self, element_id):
        return self.js("const e = document.getElementById(arguments[0]); return !!e && !e.closest('[hidden]');",
                       element_id)

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def pick(self, list_name, rank):
        self.driver.find_element(By.ID, f"{list_name}-pick-{rank}").click()

    def download(self, button_id, name):
        path = os.path.join(self.browser.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        self.driver.find_element(By.ID, button_id).click()
        deadline = time.time() + 20
        while time.time() < deadline:
            if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
                with open(path, "rb") as f:
                    data = f.read()
                if data or time.time() > deadline - 15:
                    return data
            time.sleep(0.05)
        self.fail(f"no download {name}")

    # -- what the page shows against the command line --
    PAIRS = [
        # exact plans, a whole number of hertz everywhere
        ("exact", "125MHz", "10MHz", "10MHz"),
        # exact plans with fractions: F1 = 100/3 MHz, f3 of the settings
        ("exact, fractions", "100/3", "1e6", "3.2768e7"),
        # the worst case: 11,646,105 plans
        ("exact, many", "1kHz", "1kHz", "10MHz"),
        # no exact plan: the nearest ones, with their errors
        ("nearest", "24.576", "22.5792", "10"),
        # no plan at all: f3 can never reach 2 kHz
        ("none", "125MHz", "10MHz", "1kHz"),
    ]

    def expected_rows(self, plans, extra=()):
        rows = []
        for rank, p in enumerate(plans, 1):
            row = [str(rank)]
            row += [p[k] for k in extra if k == "error_ppb"]
            row += [p["f3"]] + [str(p[k]) for k in ("N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS")] + [p["VCO"]]
            row += [p[k] for k in extra if k != "error_ppb"]
            rows.append(row)
        return rows

    def test_tables_agree_with_the_command_line(self):
        self.open()
        for name, F1, F2, FIN in self.PAIRS:
            with self.subTest(name, F1=F1, F2=F2, FIN=FIN):
                self.set_fields(F1, F2, FIN)
                want = plan_json(F1, F2, FIN)
                status = self.text("status")
                # The field readings: each value as the command line writes it.
                for field in ("F1", "F2", "FIN"):
                    self.assertEqual(self.js(f"return document.querySelector('#{field}-value .exact').textContent"),
                                     want[field])
                if want["exact_plans"] > 0:
                    self.assertIn(f"{want['exact_plans']:,} exact plan", status)
                    self.assertIn(f"{want['output_settings_count']:,} output setting", status)
                    self.assertEqual(self.table("best-table"), self.expected_rows(want["best"]))
                    settings = [[str(rank), str(s["N1_HS"]), str(s["NC1_LS"]), str(s["NC2_LS"]), s["VCO"],
                                 str(s["plans"]), s["best"]["f3"], str(s["best"]["N31"]), str(s["best"]["N2_HS"]),
                                 str(s["best"]["N2_LS"])] for rank, s in enumerate(want["output_settings"], 1)]
                    self.assertEqual(self.table("settings-table"), settings)
                    self.assertFalse(self.visible("near-section"))
                else:
                    self.assertIn("No exact plan: " + want["no_plan_reason"] + ".", status)
                    self.assertFalse(self.visible("best-section"))
                    self.assertTrue(self.visible("near-section"))
                    self.assertEqual(self.table("near-table"),
                                     self.expected_rows(want["near"], ("error_ppb", "F1_actual", "F2_actual")))
                    if not want["near"]:
                        self.assertIn("No plan at all", self.text("near-caption"))
                        self.assertFalse(self.visible("selected-section"))

    def test_a_field_that_cannot_be_read_has_the_command_line_message(self):
        self.open()
        for F1, F2, FIN, field in [("12..5", "10MHz", "10MHz", "F1"), ("125MHz", "10 parsecs", "10MHz", "F2"),
                                   ("125MHz", "10MHz", "-10MHz", "FIN"), ("125MHz", "10MHz", "0", "FIN"),
                                   ("125MHz", "-1/-3", "10MHz", "F2")]:
            with self.subTest(F1=F1, F2=F2, FIN=FIN):
                self.set_fields(F1, F2, FIN)
                result = run_program("plan", F1, F2, FIN)
                self.assertEqual(result.returncode, 2)
                message = result.stderr.decode().strip()
                self.assertTrue(message.startswith(f"gpsdo-dividers: {field}: "), message)
                self.assertEqual(self.text(f"{field}-error"), message[len(f"gpsdo-dividers: {field}: "):])
                self.assertEqual(self.js(f"return document.getElementById('{field}').getAttribute('aria-invalid')"),
                                 "true")
                self.assertFalse(self.visible("results"))
                self.assertEqual(self.text("status"), f"{field}: cannot be read, see the message under it.")
        # A field of a megabyte (a paste): the reader's message, no crash.
        self.set_fields("125MHz", "1" * 1_000_000, "10MHz")
        message = run_program("plan", "125MHz", "1" * 100_000, "10MHz").stderr.decode().strip()
        self.assertEqual(self.text("F2-error"), message[len("gpsdo-dividers: F2: "):])
        self.set_fields("125MHz", "10MHz", "10MHz")
        self.assertTrue(self.visible("results"))
        # Fields not typed yet are not wrong; the status says what is missing.
        self.set_fields("12..5", "", "")
        self.assertEqual([self.text(f"{f}-error") for f in ("F2", "FIN")], ["", ""])
        self.assertEqual(self.text("status"), "F1: cannot be read, see the message under it.")
        self.set_fields("125MHz", "", "")
        self.assertEqual(self.text("status"), "Type F2 and FIN to see the plans.")
        self.assertFalse(self.visible("results"))

    # -- "Only plans with…": the limits of plan --where --
    WHERE_CASES = [
        # exact plans that meet them
        ("125MHz", "10MHz", "10MHz", {"NC1_LS": "2..", "VCO": "..5.3GHz"}),
        ("1kHz", "1kHz", "10MHz", {"N31": "..100", "N1_HS": "5,7", "f3": "100kHz.."}),
        # none exact: the nearest plans that meet them
        ("126MHz", "10MHz", "10MHz", {"N31": "5", "N2_HS": "10", "N2_LS": "250", "N1_HS": "5", "NC2_LS": "100"}),
    ]

    def set_where(self, values):
        """Sets every field of the limits (those not given empty) and waits for the plans."""
        self.js("""
            const values = arguments[0];
            for (const input of document.querySelectorAll('#where-form input'))
              input.value = values[input.name] || '';
            document.getElementById('where-N31').dispatchEvent(new Event('input'));""", values)
        self.wait_done()

    def test_only_plans_with_gives_the_command_lines_plans(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        self.assertFalse(self.js("return document.getElementById('where').open"), "closed by default")
        for F1, F2, FIN, where in self.WHERE_CASES:
            with self.subTest(F1=F1, F2=F2, FIN=FIN, where=where):
                self.set_fields(F1, F2, FIN)
                self.set_where(where)
                words = [w for name, text in where.items() for w in ("--where", f"{name}={text}")]
                result = run_program("plan", F1, F2, FIN, "--format", "json", *words)
                self.assertIn(result.returncode, (0, 1), result.stderr)
                want = json.loads(result.stdout)
                status = self.text("status")
                if want["exact_plans"] > 0:
                    self.assertIn(f"{want['exact_plans']:,} exact plan", status)
                    self.assertEqual(self.table("best-table"), self.expected_rows(want["best"]))
                else:
                    self.assertIn("N" + want["no_plan_reason"][1:] + ".", status)
                    self.assertEqual(self.table("near-table"),
                                     self.expected_rows(want["near"], ("error_ppb", "F1_actual", "F2_actual")))
                # The JSON download is what the command line prints.
                self.assertEqual(self.js("return lastPlan.reply.json").encode(), result.stdout)
                # Kept in the address, and read back from it.
                url = self.driver.current_url
                self.open(url[url.index("#"):])
                self.assertTrue(self.js("return document.getElementById('where').open"))
                self.assertEqual(self.js("return lastPlan.reply.json").encode(), result.stdout)
        self.set_where({})
        self.assertNotIn("N31", self.driver.current_url)

    def test_only_plans_with_by_keyboard_and_its_messages(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        summary = self.driver.find_element(By.CSS_SELECTOR, "#where summary")
        summary.send_keys(Keys.ENTER)
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script("return document.getElementById('where').open"))
        field = self.driver.find_element(By.ID, "where-N1_HS")
        field.send_keys("12")
        self.wait_done()
        message = run_program("plan", "125MHz", "10MHz", "10MHz", "--where", "N1_HS=12").stderr.decode().strip()
        self.assertEqual(self.text("where-N1_HS-error"), message[len("gpsdo-dividers: --where: "):])
        self.assertEqual(field.get_attribute("aria-invalid"), "true")
        self.assertEqual(self.text("status"), "N1_HS: cannot be read, see the message under it.")
        # What is typed is shown as text, never read as markup.
        self.set_where({"VCO": "<img src=x onerror=alert(1)>GHz"})
        self.assertIn("<img", self.text("where-VCO-error"))
        self.assertIsNone(self.js("return document.querySelector('#where img, #status img')"))
        self.set_where({"f3": "5MHz"})
        self.assertEqual(self.text("where-f3-error"), "f3=5MHz: f3 is 2 kHz to 2 MHz")
        self.set_where({})
        self.assertTrue(self.visible("results"))

    def test_downloads_are_what_the_command_line_prints(self):
        self.open()
        for name, F1, F2, FIN in self.PAIRS:
            with self.subTest(name, F1=F1, F2=F2, FIN=FIN):
                self.set_fields(F1, F2, FIN)
                for button, fmt in (("download-json", "json"), ("download-csv", "csv")):
                    got = self.download(button, download_name(F1, F2, FIN, fmt))
                    self.assertEqual(got, run_program("plan", F1, F2, FIN, "--format", fmt).stdout, fmt)

    def test_register_text_and_diagram_of_the_selected_plan(self):
        for list_name, F1, F2, FIN, rank in [("best", "125MHz", "10MHz", "10MHz", 3),
                                             ("best", "100/3", "1e6", "3.2768e7", 7),
                                             ("near", "24.576", "22.5792", "10", 2)]:
            with self.subTest(list_name, F1=F1, F2=F2, FIN=FIN, rank=rank):
                self.open(hash_of(F1, F2, FIN))
                # The first plan is selected from the start.
                self.assertEqual(self.text("registers").encode(),
                                 run_program("plan", F1, F2, FIN, "--registers").stdout)
                self.pick(list_name, rank)
                self.assertEqual(self.text("registers").encode(),
                                 run_program("plan", F1, F2, FIN, "--registers", "--pick", str(rank)).stdout)
                want = plan_json(F1, F2, FIN)
                plan = want[list_name][rank - 1]
                dividers = self.js("""
                    const out = {};
                    for (const g of document.querySelectorAll('#diagram [data-divider]'))
                      out[g.dataset.divider] = g.textContent;
                    return out;""")
                symbols = {"N31": "÷", "N2_HS": "×", "N2_LS": "×", "N1_HS": "÷", "NC1_LS": "÷", "NC2_LS": "÷"}
                self.assertEqual(dividers, {k: f"{s}{k} = {plan[k]}" for k, s in symbols.items()})
                values = self.js("""
                    const out = {};
                    for (const g of document.querySelectorAll('#diagram [data-node], #diagram [data-arrow]')) {
                      const v = g.querySelector('[data-value]:not([data-value=""])');
                      if (v) out[g.dataset.node || g.dataset.arrow] = v.dataset.value;
                    }
                    return out;""")
                fin = fraction(want["FIN"])
                f3 = fin / plan["N31"]
                vco = f3 * plan["N2_HS"] * plan["N2_LS"]
                self.assertEqual(exact_text(f3), plan["f3"])
                self.assertEqual(exact_text(vco), plan["VCO"])
                expected = {"FIN": want["FIN"], "f3": plan["f3"], "f3_N2_HS": exact_text(f3 * plan["N2_HS"]),
                            "VCO": plan["VCO"], "VCO_N1_HS": exact_text(vco / plan["N1_HS"]),
                            "F1": exact_text(vco / (plan["N1_HS"] * plan["NC1_LS"])),
                            "F2": exact_text(vco / (plan["N1_HS"] * plan["NC2_LS"]))}
                self.assertEqual(values, expected)
                if list_name == "best":
                    self.assertEqual((expected["F1"], expected["F2"]), (want["F1"], want["F2"]))
                else:
                    self.assertEqual((expected["F1"], expected["F2"]), (plan["F1_actual"], plan["F2_actual"]))

    def test_copy_button_copies_the_register_text(self):
        self.open(hash_of("100/3", "1e6", "3.2768e7"))
        self.pick("best", 4)
        self.driver.find_element(By.ID, "copy-registers").click()
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "return document.getElementById('copy-status').textContent") != "")
        self.assertEqual(self.text("copy-status"), "Copied.")
        # Pasted where the user would paste it.
        self.js("const t = document.createElement('textarea'); t.id = 'paste-here'; document.body.append(t); t.focus();")
        self.driver.find_element(By.ID, "paste-here").send_keys(Keys.CONTROL, "v")
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "return document.getElementById('paste-here').value") != "")
        self.assertEqual(self.js("return document.getElementById('paste-here').value").encode(),
                         run_program("plan", "100/3", "1e6", "3.2768e7", "--registers", "--pick", "4").stdout)

    def test_keyboard_moves_the_selection(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        radio = self.driver.find_element(By.ID, "best-pick-1")
        radio.send_keys(Keys.ARROW_DOWN)
        radio = self.driver.switch_to.active_element
        self.assertEqual(radio.get_attribute("id"), "best-pick-2")
        self.assertEqual(self.text("registers").encode(),
                         run_program("plan", "125MHz", "10MHz", "10MHz", "--registers", "--pick", "2").stdout)
        # The tabs: arrow keys move between them.
        tab = self.driver.find_element(By.ID, "tab-plan")
        tab.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "tab-check")
        self.assertTrue(self.visible("panel-check"))
        self.assertFalse(self.visible("panel-plan"))

    def test_address_round_trip_and_back_button(self):
        first = ("155.52", "19.44", "38.88")
        self.open(hash_of(*first))
        self.assertEqual([self.js(f"return document.getElementById('{f}').value") for f in ("F1", "F2", "FIN")],
                         list(first))
        first_best = self.table("best-table")
        self.assertEqual(first_best, self.expected_rows(plan_json(*first)["best"]))

        # Typing makes one new entry in the history, the address follows.
        field = self.driver.find_element(By.ID, "F1")
        field.send_keys(Keys.END, Keys.BACKSPACE * 6, "311.04")
        self.wait_done()
        second = ("311.04", "19.44", "38.88")
        self.assertEqual(self.js("return location.hash"), hash_of(*second))
        want = plan_json(*second)
        second_status = self.text("status")
        self.assertIn(f"{want['exact_plans']:,} exact plan", second_status)
        self.assertEqual(self.table("best-table"), self.expected_rows(want["best"]))

        # The address opens the page with the same plans.
        link = self.js("return location.href")
        self.driver.get("about:blank")
        self.driver.get(link)
        self.wait_done()
        self.assertEqual([self.js(f"return document.getElementById('{f}').value") for f in ("F1", "F2", "FIN")],
                         list(second))
        self.assertEqual(self.text("status").split(" Searched")[0], second_status.split(" Searched")[0])
        self.assertEqual(self.table("best-table"), self.expected_rows(want["best"]))

    def test_back_button_within_the_page(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        field = self.driver.find_element(By.ID, "F2")
        field.send_keys(Keys.END, Keys.BACKSPACE * 5, "25MHz")
        self.wait_done()
        field.send_keys(Keys.TAB)  # leaving the field ends the edit
        self.assertEqual(self.js("return location.hash"), hash_of("125MHz", "25MHz", "10MHz"))
        self.driver.back()
        WebDriverWait(self.driver, 10).until(
            lambda d: d.execute_script("return document.getElementById('F2').value") == "10MHz")
        self.wait_done()
        self.assertEqual(self.js("return location.hash"), hash_of("125MHz", "10MHz", "10MHz"))
        self.assertEqual(self.js("return document.getElementById('F2').value"), "10MHz")
        self.assertEqual(self.table("best-table"), self.expected_rows(plan_json("125MHz", "10MHz", "10MHz")["best"]))

    def test_a_new_input_cancels_the_search_in_flight(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        restarts = int(self.js("return document.body.dataset.restarts || 0"))
        # The worst case, and before it is done, another pair.
        self.js("""
            document.getElementById('F1').value = '1kHz';
            document.getElementById('F2').value = '1kHz';
            document.getElementById('F2').dispatchEvent(new Event('input'));
            document.getElementById('F1').value = '200/3';
            document.getElementById('F2').value = '25';
            document.getElementById('F2').dispatchEvent(new Event('input'));""")
        self.wait_done()
        self.assertEqual(int(self.js("return document.body.dataset.restarts")), restarts + 1)
        want = plan_json("200/3", "25", "10MHz")
        self.assertEqual(self.table("best-table"), self.expected_rows(want["best"]))
        self.assertIn(f"{want['exact_plans']:,} exact plans", self.text("status"))

    def test_a_browser_without_webassembly_is_told_so(self):
        # As a browser whose policy or age refuses the WebAssembly: the page
        # says so instead of searching for ever.
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "WebAssembly.compile = () => Promise.reject(new Error('refused here'));"})
        try:
            self.open(hash_of("125MHz", "10MHz", "10MHz"))
            self.assertEqual(self.text("status"), "The search failed: this browser cannot run the planner's "
                                                  "WebAssembly (refused here).")
            self.assertFalse(self.visible("results"))
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})

    def test_check_tab_lists_the_broken_rules(self):
        self.open()
        self.driver.find_element(By.ID, "tab-check").click()
        cases = [
            ("10MHz", {"N31": "5", "N2_HS": "11", "N2_LS": "250", "N1_HS": "11", "NC1_LS": "4", "NC2_LS": "50"}),
            ("10MHz", {"N31": "5", "N2_HS": "12", "N2_LS": "251", "N1_HS": "3", "NC1_LS": "11", "NC2_LS": ""}),
            ("1kHz", {"N31": "1", "N2_HS": "4", "N2_LS": "2", "N1_HS": "4", "NC1_LS": "1", "NC2_LS": "2000000"}),
            ("200/3", {"N31": "0", "N2_HS": "11", "N2_LS": "2", "N1_HS": "4", "NC1_LS": "1", "NC2_LS": "1"}),
        ]
        for FIN, dividers in cases:
            with self.subTest(FIN=FIN, **dividers):
                self.fill_check(FIN, dividers)
                args = ["check", "--fin", FIN] + [f"{k}={v}" for k, v in dividers.items() if v]
                want = json.loads(run_program(*args, "--format", "json").stdout)
                got = self.js("return [...document.querySelectorAll('#broken li')].map((li) => li.textContent)")
                self.assertEqual(got, want["broken"])
                self.assertEqual(self.text("check-text").encode(), run_program(*args).stdout)
                summary = self.text("check-summary")
                self.assertEqual(summary, "Every rule holds." if not want["broken"] else
                                 f"{len(want['broken'])} broken rule" + ("s:" if len(want["broken"]) > 1 else ":"))
        # A divider that cannot be read: the command line's message, under
        # the field, without the command line's way of naming it.
        self.fill_check("10MHz", {"N31": "5x", "N2_HS": "11", "N2_LS": "250", "N1_HS": "11", "NC1_LS": "4",
                                  "NC2_LS": ""})
        result = run_program("check", "--fin", "10MHz", "N31=5x", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=4")
        self.assertEqual(result.returncode, 2)
        self.assertEqual("gpsdo-dividers: N31=5x: " + self.text("check-N31-error"), result.stderr.decode().strip())
        self.assertEqual(self.text("check-error"), "")
        self.assertFalse(self.visible("check-result"))

    def fill_check(self, FIN, dividers):
        before = self.js("return document.body.dataset.checked || ''")
        self.js("""
            const [FIN, dividers] = arguments;
            document.getElementById('check-FIN').value = FIN;
            for (const [k, v] of Object.entries(dividers)) document.getElementById('check-' + k).value = v;
            document.getElementById('check-FIN').dispatchEvent(new Event('input'));""", FIN, dividers)
        WebDriverWait(self.driver, 30, poll_frequency=0.02).until(
            lambda d: d.execute_script("return document.body.dataset.checked || ''") != before)

    def test_check_these_dividers_fills_the_check_tab(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        self.pick("best", 2)
        before = self.js("return document.body.dataset.checked || ''")
        self.driver.find_element(By.ID, "check-selected").click()
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script(
            "return document.body.dataset.checked || ''") != before)
        plan = plan_json("125MHz", "10MHz", "10MHz")["best"][1]
        args = ["check", "--fin", "10MHz"] + [f"{k}={plan[k]}" for k in
                                              ("N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS")]
        self.assertEqual(self.text("check-text").encode(), run_program(*args).stdout)
        self.assertEqual(self.text("check-summary"), "Every rule holds.")

    def test_no_network_request(self):
        # Everything the page does once: plans, downloads, the check tab.
        self.browser.collect_logs()
        self.browser.requests = []  # the browser's own start page before
        self.open(hash_of("24.576", "22.5792", "10"))
        self.download("download-json", download_name("24.576", "22.5792", "10", "json"))
        self.driver.find_element(By.ID, "tab-check").click()
        self.fill_check("10MHz", {"N31": "5", "N2_HS": "11", "N2_LS": "250", "N1_HS": "11", "NC1_LS": "4",
                                  "NC2_LS": "50"})
        self.browser.collect_logs()
        page = page_url()
        others = [u for u in self.browser.requests
                  if u.split("#")[0] != page and not u.startswith(("blob:", "data:"))]
        self.assertEqual(others, [])
        self.assertIn(page, [u.split("#")[0] for u in self.browser.requests])
        # The page's own policy allows no request, and no eval either.
        policy = self.js("return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content")
        directives = dict((d.split()[0], d.split()[1:]) for d in policy.split(";") if d.strip())
        self.assertEqual(directives["default-src"], ["'none'"])
        self.assertNotIn("'unsafe-eval'", policy)
        self.assertLess(os.path.getsize(ARGS.page), 1_500_000)

    def test_from_a_static_host(self):
        # Served over HTTP the page asks for nothing but itself either (no
        # icon, no script, no WebAssembly file).
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=os.path.dirname(os.path.abspath(ARGS.page)))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            url = f"http://127.0.0.1:{server.server_port}/{os.path.basename(ARGS.page)}"
            self.browser.collect_logs()
            self.browser.requests = []
            self.driver.get("about:blank")
            self.driver.get(url + hash_of("125MHz", "10MHz", "10MHz"))
            self.wait_done()
            want = plan_json("125MHz", "10MHz", "10MHz")
            self.assertEqual(self.table("best-table"), self.expected_rows(want["best"]))
            self.browser.collect_logs()
            self.assertEqual([u.split("#")[0] for u in self.browser.requests
                              if u != "about:blank" and not u.startswith("blob:")], [url])
        finally:
            server.shutdown()
            server.server_close()

    def test_phone_width_and_zoom(self):
        # A phone's width, and a window of 1280 pixels at 200 % zoom (a
        # viewport of 640 CSS pixels, each two device pixels): nothing is
        # wider than the page but the tables, which scroll in a box of their
        # own, and every field and button can be reached.
        for width, scale, mobile in ((360, 3, True), (640, 2, False)):
            with self.subTest(width=width, scale=scale):
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                            {"width": width, "height": 800, "deviceScaleFactor": scale,
                                             "mobile": mobile})
                try:
                    self.open(hash_of("24.576", "22.5792", "10"))
                    self.assertEqual(self.js("return window.innerWidth"), width)
                    self.assertLessEqual(
                        self.js("return document.documentElement.scrollWidth - document.documentElement.clientWidth"), 0)
                    too_wide = self.js("""
                        const out = [];
                        for (const e of document.querySelectorAll('input, button, label, h1, h2, p, pre, svg')) {
                          if (e.closest('[hidden]') || e.closest('.table-wrap')) continue;
                          const r = e.getBoundingClientRect();
                          if (r.width > 0 && (r.left < -1 || r.right > window.innerWidth + 1)) out.push(e.id || e.tagName);
                        }
                        return out;""")
                    self.assertEqual(too_wide, [])
                finally:
                    self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_colour_schemes_and_print(self):
        # Light and dark from the browser's setting; printed, black on white
        # whatever the setting. The diagram follows the page's colours.
        self.open(hash_of("125MHz", "10MHz", "10MHz"))

        def luminance(css):
            r, g, b = [int(x) for x in css[css.index("(") + 1:css.index(")")].split(",")[:3]]
            return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255

        try:
            for media, scheme in (("screen", "light"), ("screen", "dark"), ("print", "light"), ("print", "dark")):
                with self.subTest(media=media, scheme=scheme):
                    self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                        "media": media, "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                    page, text, diagram_text, box_line = self.js("""
                        const box = document.querySelector('#diagram .divider rect');
                        return [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.body).color,
                                getComputedStyle(document.querySelector('#diagram .box-label')).fill,
                                getComputedStyle(box).stroke];""")
                    dark = media == "screen" and scheme == "dark"
                    if media == "print":
                        self.assertEqual((page, text, diagram_text, box_line),
                                         ("rgb(255, 255, 255)", "rgb(0, 0, 0)", "rgb(0, 0, 0)", "rgb(0, 0, 0)"))
                    self.assertEqual(luminance(page) < 0.3, dark)
                    for ink in (text, diagram_text):
                        self.assertGreater(abs(luminance(ink) - luminance(page)), 0.6)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})

    # -- the page as people use it: widths, print, keyboard, slow searches --
    def at_width(self, width, mobile=False):
        """The window as a screen `width` CSS pixels wide, until the returned
        function is called."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": mobile})
        return lambda: self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def page_overflow(self):
        return self.js("return document.documentElement.scrollWidth - document.documentElement.clientWidth")

    def tables_cut(self):
        """The shown tables whose columns do not all fit their box."""
        return self.js("""
            const out = [];
            for (const wrap of document.querySelectorAll('.table-wrap')) {
              if (wrap.closest('[hidden]') || !wrap.querySelector('tr')) continue;
              if (wrap.scrollWidth > wrap.clientWidth + 1 ||
                  wrap.getBoundingClientRect().right > document.documentElement.clientWidth + 1) out.push(wrap.id);
            }
            return out;""")

    WIDE_PAIRS = [("24.576", "22.5792", "10"), ("100/3", "1e6", "3.2768e7"), ("1kHz", "1kHz", "10MHz")]

    def test_every_table_fits_at_desktop_widths(self):
        for width in (1280, 1920):
            restore = self.at_width(width)
            try:
                self.open()
                for pair in self.WIDE_PAIRS:
                    with self.subTest(width=width, pair=pair):
                        self.set_fields(*pair)
                        self.assertEqual(self.tables_cut(), [])
                        self.assertEqual(self.page_overflow(), 0)
                        # Nothing scrolls, so no box says it does or takes the focus.
                        self.assertEqual(self.js("return [...document.querySelectorAll('.scroll-hint')]"
                                                 ".filter((p) => !p.hidden).length"), 0)
                        self.assertIsNone(self.js("return document.getElementById('near-wrap').getAttribute('tabindex')"))
            finally:
                restore()

    def test_a_phone_sees_that_tables_scroll_and_reaches_them_by_keyboard(self):
        restore = self.at_width(390, mobile=True)
        try:
            self.open(hash_of("24.576", "22.5792", "10"))
            self.assertEqual(self.page_overflow(), 0)
            self.assertTrue(self.visible("near-hint"))
            hidden_columns = int(re.search(r"for (\d+) more column", self.text("near-hint")).group(1))
            self.assertGreater(hidden_columns, 0)
            # Shift+Tab from the first radio reaches the table's box, whose
            # arrow keys scroll it to the last column.
            wrap = self.driver.find_element(By.ID, "near-wrap")
            self.assertEqual(wrap.get_attribute("tabindex"), "0")
            self.js("document.getElementById('near-pick-1').focus()")
            ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            # The scrolling box is a tab stop of its own, named for screen readers.
            self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "near-wrap")
            self.assertEqual(wrap.get_attribute("role"), "region")
            self.assertTrue(wrap.get_attribute("aria-label").startswith("Nearest plans"))
            for _ in range(80):
                ActionChains(self.driver).send_keys(Keys.ARROW_RIGHT).perform()
            WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
                "const w = document.getElementById('near-wrap'); return w.scrollLeft + w.clientWidth >= w.scrollWidth - 1"))
            # The best plans' table too: cut on a phone, and saying so.
            self.set_fields("125MHz", "10MHz", "10MHz")
            self.assertTrue(self.visible("best-hint"))
            self.assertRegex(self.text("best-hint"), r"for \d+ more columns? \(9 in all\)")
        finally:
            restore()

    def test_the_diagram_is_readable_on_a_phone(self):
        for width in (390, 1280):
            restore = self.at_width(width, mobile=width < 500)
            try:
                self.open(hash_of("24.576", "22.5792", "10"))
                with self.subTest(width=width):
                    body, smallest, scale, right, layout = self.js("""
                        const svg = document.querySelector('#diagram svg');
                        const sizes = [...svg.querySelectorAll('text')].map((t) => parseFloat(getComputedStyle(t).fontSize));
                        return [parseFloat(getComputedStyle(document.body).fontSize), Math.min(...sizes),
                                svg.getBoundingClientRect().width / svg.viewBox.baseVal.width,
                                svg.getBoundingClientRect().right, svg.dataset.layout];""")
                    self.assertGreaterEqual(smallest * scale, body - 0.01)
                    self.assertLessEqual(right, width)
                    self.assertEqual(layout, "below" if width < 500 else "side")
                    # Every text of the drawing is inside it.
                    outside = self.js("""
                        const svg = document.querySelector('#diagram svg');
                        const box = svg.getBoundingClientRect();
                        return [...svg.querySelectorAll('text')].filter((t) => {
                          const r = t.getBoundingClientRect();
                          return r.left < box.left - 1 || r.right > box.right + 1 || r.bottom > box.bottom + 1;
                        }).map((t) => t.textContent);""")
                    self.assertEqual(outside, [])
                    self.assertEqual(self.page_overflow(), 0)
            finally:
                restore()

    def test_long_unbroken_input_never_widens_the_page(self):
        restore = self.at_width(390, mobile=True)
        try:
            self.open()
            for values in (("1" * 39 + "/" + "3" * 38, "10MHz", "10MHz"),
                           ("1" * 1000, "2" * 999 + "/3", "10MHz"),
                           ("x" * 2000, "125MHz", "10MHz")):
                with self.subTest(length=len(values[0])):
                    self.set_fields(*values)
                    self.assertEqual(self.page_overflow(), 0)
        finally:
            restore()

    def test_printed_report_holds_every_column(self):
        # A4 portrait with the browser's margins: about 700 CSS pixels.
        restore = self.at_width(700)
        try:
            for pair in self.WIDE_PAIRS:
                with self.subTest(pair=pair):
                    self.open(hash_of(*pair))
                    self.js("document.getElementById('F1').focus()")
                    self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
                    try:
                        self.assertEqual(self.tables_cut(), [])
                        shown = self.js("""
                            const shown = (e) => e && e.getClientRects().length > 0;
                            return {radios: [...document.querySelectorAll('input[type=radio]')].filter(shown).length,
                                    took: shown(document.querySelector('#status .took')),
                                    outline: getComputedStyle(document.activeElement).outlineStyle,
                                    status: document.getElementById('status').innerText};""")
                        self.assertEqual(shown["radios"], 0)
                        self.assertFalse(shown["took"])
                        self.assertEqual(shown["outline"], "none")
                        self.assertNotIn("Searched in", shown["status"])
                        # Every header and value still there, none cut.
                        want = plan_json(*pair)
                        rows = want["best"] or want["near"]
                        self.assertEqual(len(self.table("best-table" if want["best"] else "near-table")), len(rows))
                    finally:
                        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})
        finally:
            restore()

    # Replies of the page's workers held back while window.holdReplies is
    # set, and passed on by window.releaseReplies(): a search as slow as the
    # test needs, on any machine.
    HOLD_REPLIES = """
        window.heldReplies = [];
        window.releaseReplies = () => { window.holdReplies = false; window.heldReplies.splice(0).forEach((f) => f()); };
        const PageWorker = window.Worker;
        window.Worker = class extends PageWorker {
          set onmessage(handler) {
            super.onmessage = (event) => {
              if (window.holdReplies && event.data.type === 'reply') window.heldReplies.push(() => handler(event));
              else handler(event);
            };
          }
        };"""

    def test_old_results_are_marked_while_a_slow_search_runs(self):
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": self.HOLD_REPLIES})
        try:
            self.open(hash_of("10MHz", "125MHz", "10MHz"))
            old_json = self.download("download-json", download_name("10MHz", "125MHz", "10MHz", "json"))
            F1, F2 = "1" + "0" * 999, "3" + "0" * 999
            self.js("""
                const [F1, F2] = arguments;
                window.holdReplies = true;
                document.getElementById('F1').value = F1;
                document.getElementById('F2').value = F2;
                document.getElementById('F2').dispatchEvent(new Event('input'));""", F1, F2)
            WebDriverWait(self.driver, 30, poll_frequency=0.02).until(
                lambda d: d.execute_script("return window.heldReplies.length") > 0 and self.visible("stale-note"))
            during = self.js("""
                const results = document.getElementById('results');
                return {state: document.body.dataset.state, stale: results.classList.contains('stale'),
                        inert: results.inert, busy: results.getAttribute('aria-busy'),
                        status: document.getElementById('status').textContent,
                        reading: document.getElementById('F1-value').classList.contains('stale'),
                        json: document.getElementById('download-json').disabled,
                        csv: document.getElementById('download-csv').disabled};""")
            self.assertEqual(during, {"state": "searching", "stale": True, "inert": True, "busy": "true",
                                      "status": "Searching…", "reading": True,
                                      "json": True, "csv": True})
            # Faded, after a moment.
            WebDriverWait(self.driver, 10, poll_frequency=0.02).until(lambda d: d.execute_script(
                "return getComputedStyle(document.getElementById('results')).opacity") == "0.35")
            # No download of the old report: the button is off, and a click
            # made anyway saves nothing.
            saved = sorted(os.listdir(self.browser.downloads))
            self.js("document.getElementById('download-json').disabled = false; "
                    "document.getElementById('download-json').click(); "
                    "document.getElementById('download-json').disabled = true;")
            self.js("window.releaseReplies()")
            self.wait_done()
            self.assertFalse(self.js("return document.getElementById('results').classList.contains('stale')"))
            self.assertFalse(self.visible("stale-note"))
            # The download is now the report of the fields as they are.
            got = self.download("download-json", download_name(F1, F2, "10MHz", "json"))
            self.assertEqual(sorted(os.listdir(self.browser.downloads)),
                             sorted(saved + [download_name(F1, F2, "10MHz", "json")]))
            self.assertNotEqual(got, old_json)
            self.assertEqual(got, run_program("plan", F1, F2, "10MHz", "--format", "json").stdout)
            self.assertEqual(self.js("return document.querySelector('#F1-value .exact').textContent"), F1)
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})

    def test_download_names_follow_the_inputs(self):
        self.open(hash_of("100/3", "1e6", "3.2768e7"))
        self.assertEqual(download_name("100/3", "1e6", "3.2768e7", "csv"),
                         "gpsdo-dividers-plan-100_3-1e6-3.2768e7.csv")
        got = self.download("download-csv", "gpsdo-dividers-plan-100_3-1e6-3.2768e7.csv")
        self.assertEqual(got, run_program("plan", "100/3", "1e6", "3.2768e7", "--format", "csv").stdout)

    def test_no_break_spaces_and_text_as_typed(self):
        self.open()
        # A no-break space as copied from a datasheet: an ordinary space,
        # here and on the command line.
        for space in ("\u00a0", "\u202f", "\u2009"):
            with self.subTest(space=hex(ord(space))):
                self.set_fields(f"10{space}MHz", f"125{space}MHz", "10MHz")
                self.assertEqual(self.table("best-table"), self.expected_rows(plan_json("10MHz", "125MHz", "10MHz")["best"]))
                self.assertEqual(run_program("plan", f"10{space}MHz", "125MHz", "10MHz", "--format", "json").stdout,
                                 run_program("plan", "10MHz", "125MHz", "10MHz", "--format", "json").stdout)
        # Other non-ASCII text is refused, shown as typed; what cannot be
        # seen stays escaped, as on the command line.
        for typed, shown in (("١٠", 'not a number: "١٠"'), ("１０", 'not a number: "１０"'),
                             ("10µ", 'not a number: "10µ"'), ("10 MHz\u200b", 'unknown unit "MHz\\xE2\\x80\\x8B" (use Hz, kHz, MHz or GHz)'),
                             ("\u202e10", 'not a number: "\\xE2\\x80\\xAE10"'),
                             ("10\u3000MHz", 'not a number: "10\\xE3\\x80\\x80MHz"'),
                             ("\\xC2\\xB5", 'not a number: "\\\\xC2\\\\xB5"')):
            with self.subTest(typed=typed):
                self.set_fields(typed, "125MHz", "10MHz")
                self.assertEqual(self.text("F1-error"), shown)
                cli = run_program("plan", typed, "125MHz", "10MHz").stderr.decode().strip()
                self.assertTrue(cli.isascii(), cli)
                self.assertTrue(cli.startswith("gpsdo-dividers: F1: "), cli)

    def test_a_control_character_is_refused(self):
        # A NUL in the address is a character of the field, not its end.
        self.open("#F1=10%00garbage&F2=125&FIN=10")
        self.assertEqual(self.js("return document.getElementById('F1').value"), "10\x00garbage")
        self.assertEqual(self.text("F1-error"), 'not a number: "10\\x00garbage"')
        self.assertFalse(self.visible("results"))
        for typed, message in (("%00", 'not a number: "\\x00"'), ("10%01MHz", 'not a number: "10\\x01MHz"'),
                               ("10MHz%1B", 'unknown unit "MHz\\x1B" (use Hz, kHz, MHz or GHz)')):
            with self.subTest(typed=typed):
                self.open(f"#F1=125&F2=10&FIN={typed}")
                self.assertEqual(self.text("FIN-error"), message)
                self.assertEqual(self.js("return document.getElementById('FIN').getAttribute('aria-invalid')"), "true")
        # A divider of the check tab too.
        self.open("#view=check&FIN=10MHz&N31=5%00zz&N2_HS=11&N2_LS=250&N1_HS=11&NC1_LS=4")
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script("return document.body.dataset.checked"))
        self.assertEqual(self.text("check-N31-error"), "not a whole number (decimal digits only)")
        self.assertFalse(self.visible("check-result"))

    def test_check_tab_messages_belong_to_their_fields(self):
        self.open()
        self.driver.find_element(By.ID, "tab-check").click()

        def messages():
            return self.js("""
                const out = {};
                for (const input of document.querySelectorAll('#check-form input')) {
                  const name = input.id.slice('check-'.length);
                  const error = document.getElementById(input.id + '-error');
                  out[name] = [error.textContent, input.getAttribute('aria-invalid'),
                               (input.getAttribute('aria-describedby') || '').split(' ').includes(error.id)];
                }
                return out;""")

        # Filled in order: nothing is wrong before the rest is filled.
        values = {"FIN": "10MHz", "N31": "5", "N2_HS": "11", "N2_LS": "250", "N1_HS": "11"}
        filled = {}
        for name, value in values.items():
            filled[name] = value
            self.fill_check(filled.get("FIN", ""), {k: v for k, v in filled.items() if k != "FIN"})
            got = messages()
            self.assertTrue(all(m[2] for m in got.values()), got)
            wrong = {k: m for k, m in got.items() if m[0] or m[1]}
            if len(filled) < 5:
                self.assertEqual(wrong, {}, f"after {name}")
        # Only NC1_LS missing: it says so, under it.
        self.assertEqual(wrong, {"NC1_LS": ["Type NC1_LS, a whole number.", "true", True]})
        # An empty FIN and a bad divider: each message under its field, in
        # the page's words; the others wait until the user asks.
        self.fill_check("", {"N31": "5x", "N2_HS": "", "N2_LS": "", "N1_HS": "", "NC1_LS": "", "NC2_LS": ""})
        got = messages()
        self.assertEqual({k: m[0] for k, m in got.items() if m[0]}, {"N31": "not a whole number (decimal digits only)"})
        before = self.js("return document.body.dataset.checked")
        self.driver.find_element(By.ID, "check-run").click()
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script("return document.body.dataset.checked") != before)
        got = messages()
        self.assertEqual({k: m[0] for k, m in got.items() if m[0]}, {
            "FIN": "Type the reference frequency FIN (for example 10MHz).",
            "N31": "not a whole number (decimal digits only)", "N2_HS": "Type N2_HS, a whole number.",
            "N2_LS": "Type N2_LS, a whole number.", "N1_HS": "Type N1_HS, a whole number.",
            "NC1_LS": "Type NC1_LS, a whole number."})
        page_text = self.js("return document.getElementById('panel-check').innerText")
        for option_word in ("--fin", "check:", "N31=", "--registers"):
            self.assertNotIn(option_word, page_text)
        self.assertEqual(self.js("return document.querySelectorAll('#panel-check [role=alert]').length"), 0)

    def test_check_tab_in_the_address_and_the_history(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        self.driver.find_element(By.ID, "tab-check").click()
        self.assertTrue(self.js("return location.hash").startswith("#view=check&"))
        field = self.driver.find_element(By.ID, "check-FIN")
        before = self.js("return document.body.dataset.checked || ''")
        field.send_keys("10MHz", Keys.TAB)
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script("return document.body.dataset.checked || ''") != before)
        self.assertIn("FIN=10MHz", self.js("return location.hash"))
        # Back: the plan tab with its plans; forward: the check tab as it was.
        self.driver.back()
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "return !document.getElementById('panel-check').hidden && document.getElementById('check-FIN').value === ''"))
        self.driver.back()
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "return !document.getElementById('panel-plan').hidden"))
        self.wait_done()
        self.assertEqual(self.js("return location.hash"), hash_of("125MHz", "10MHz", "10MHz"))
        self.assertEqual(self.table("best-table"), self.expected_rows(plan_json("125MHz", "10MHz", "10MHz")["best"]))
        self.driver.forward()
        self.driver.forward()
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "return !document.getElementById('panel-check').hidden && document.getElementById('check-FIN').value === '10MHz'"))
        # The address opens the check tab with its fields and its result.
        dividers = {"N31": "5", "N2_HS": "11", "N2_LS": "250", "N1_HS": "11", "NC1_LS": "4", "NC2_LS": "50"}
        self.open("#view=check&fin=10MHz&" + "&".join(f"{k.lower()}={v}" for k, v in dividers.items()))
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script("return document.body.dataset.checked"))
        args = ["check", "--fin", "10MHz"] + [f"{k}={v}" for k, v in dividers.items()]
        self.assertEqual(self.text("check-text").encode(), run_program(*args).stdout)

    def test_address_keys_in_any_case(self):
        self.open("#f1=125MHz&F2=10MHz&fin=10MHz&colour=blue")
        self.assertEqual([self.js(f"return document.getElementById('{f}').value") for f in ("F1", "F2", "FIN")],
                         ["125MHz", "10MHz", "10MHz"])
        self.assertEqual(self.table("best-table"), self.expected_rows(plan_json("125MHz", "10MHz", "10MHz")["best"]))
        self.assertIn('The address\'s "colour" is not a field here', self.text("status"))

    def test_rank_radios_line_up(self):
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        lefts = self.js("return [...document.querySelectorAll('#best-table input[type=radio]')]"
                        ".map((r) => Math.round(r.getBoundingClientRect().left))")
        self.assertEqual(len(lefts), 10)
        self.assertEqual(len(set(lefts)), 1, lefts)

    def test_accessible_names_and_field_contrast(self):
        # Names: each plan's radio, each table.
        self.open(hash_of("125MHz", "10MHz", "10MHz"))
        tree = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]

        def named(role):
            return [n.get("name", {}).get("value", "") for n in tree
                    if n.get("role", {}).get("value") == role and not n.get("ignored")]

        self.assertEqual(named("radio"), [f"Exact plan {k}" for k in range(1, 11)])
        self.assertEqual(named("table"), ["Best plans", "Output settings"])
        # Field edges at 3:1 at least against the page, in both schemes.
        try:
            for scheme in ("light", "dark"):
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "media": "screen", "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                edge, page = self.js("return [getComputedStyle(document.getElementById('F1')).borderTopColor, "
                                     "getComputedStyle(document.body).backgroundColor]")
                self.assertGreaterEqual(contrast(edge, page), 3, (scheme, edge, page))
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})
    def test_axe_core_finds_no_violation(self):
        # axe-core over every view, in both schemes.
        axe = axe_source()
        views = [(hash_of("125MHz", "10MHz", "10MHz"), None), (hash_of("24.576", "22.5792", "10"), None),
                 (hash_of("12..5", "10MHz", ""), None), ("#view=check&FIN=10MHz&N31=5&N2_HS=11&N2_LS=250&N1_HS=11&NC1_LS=4", "check"),
                 ("#view=check&FIN=10MHz&N31=5x", "check")]
        try:
            for scheme in ("light", "dark"):
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "media": "screen", "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                for address, tab in views:
                    with self.subTest(scheme=scheme, address=address):
                        self.open(address)
                        if tab:
                            WebDriverWait(self.driver, 30).until(
                                lambda d: d.execute_script("return document.body.dataset.checked"))
                        self.js(axe)
                        result = self.driver.execute_async_script("""
                            const done = arguments[arguments.length - 1];
                            axe.run(document, {resultTypes: ['violations']})
                              .then((r) => done(r.violations.map((v) => [v.id, v.nodes.map((n) => n.target.join(' '))])),
                                    (e) => done([['axe failed', [String(e)]]]));""")
                        self.assertEqual(result, [])
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})

    def test_screenshot(self):
        if not ARGS.screenshot:
            self.skipTest("no --screenshot")
        # The frequencies of the terminal's screenshot, the whole page.
        self.driver.set_window_size(1000, 1000)
        self.open(hash_of("10MHz", "125MHz", "10MHz"))
        # The window's height holds the browser's own frame too: grow it
        # until the whole page is in view.
        for _ in range(3):
            missing = self.js("return document.documentElement.scrollHeight - window.innerHeight")
            if missing <= 0:
                break
            size = self.driver.get_window_size()
            self.driver.set_window_size(size["width"], size["height"] + missing)
        self.js("document.activeElement && document.activeElement.blur()")
        png = self.driver.get_screenshot_as_png()
        self.driver.set_window_size(1280, 1000)
        os.makedirs(os.path.dirname(os.path.abspath(ARGS.screenshot)), exist_ok=True)
        with open(ARGS.screenshot, "wb") as f:
            f.write(png)
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")


# ---- the speed figures ------------------------------------------------------------
def native_ms(*args, runs=7):
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        run_program(*args)
        times.append((time.perf_counter() - started) * 1000)
    return statistics.median(times)


def measure():
    browser = Browser()
    d = browser.driver
    try:
        def wait():
            WebDriverWait(d, 120, poll_frequency=0.01).until(
                lambda d: d.execute_script("return document.body.dataset.state") in ("done", "idle"))

        ready = []
        for _ in range(5):
            d.get("about:blank")
            d.get(page_url(hash_of("125MHz", "10MHz", "10MHz")))
            wait()
            ready.append(d.execute_script("return window.gpsdoTimings.pageReady"))

        def in_page(F1, F2, FIN, runs):
            engine, trip = [], []
            for i in range(runs):
                # Alternate with another pair, so that every run is a search.
                for pair in ((F1, F2, FIN), ("20", "25", "10")):
                    d.execute_script("""
                        const [F1, F2, FIN] = arguments;
                        document.getElementById('F1').value = F1;
                        document.getElementById('F2').value = F2;
                        document.getElementById('FIN').value = FIN;
                        document.getElementById('FIN').dispatchEvent(new Event('input'));""", *pair)
                    wait()
                    if pair[0] == F1:
                        t = d.execute_script("return window.gpsdoTimings.lastSearch")
                        engine.append(t["engineMs"])
                        trip.append(t["roundTripMs"])
            return statistics.median(engine), statistics.median(trip)

        worst = in_page("1kHz", "1kHz", "10MHz", 7)
        typical = in_page("10MHz", "125MHz", "10MHz", 7)
        typical_exact = in_page("155.52", "19.44", "38.88", 7)
        nearest = in_page("24.576", "22.5792", "10", 7)
        hard_near = in_page("44.1kHz", "200/3", "19.2", 5)
        native_worst = native_ms("plan", "1kHz", "1kHz", "10MHz", "--format", "json")
        native_typical = native_ms("plan", "10MHz", "125MHz", "10MHz", "--format", "json")
        native_nearest = native_ms("plan", "24.576", "22.5792", "10", "--format", "json")
        native_exact = native_ms("plan", "155.52", "19.44", "38.88", "--format", "json")
        native_hard = native_ms("plan", "44.1kHz", "200/3", "19.2", "--format", "json")
        print(f"page ready (first plans shown), median of 5 loads: {statistics.median(ready):.0f} ms "
              f"(from {min(ready):.0f} to {max(ready):.0f} ms)")
        for name, page, native in (("1kHz 1kHz 10MHz (11,646,105 plans)", worst, native_worst),
                                   ("10MHz 125MHz 10MHz (the typical pair)", typical, native_typical),
                                   ("155.52 19.44 38.88 (exact)", typical_exact, native_exact),
                                   ("24.576 22.5792 10 (nearest)", nearest, native_nearest),
                                   ("44.1kHz 200/3 19.2 (nearest, a slow one)", hard_near, native_hard)):
            print(f"{name}: in the worker {page[0]:.1f} ms, to the page {page[1]:.1f} ms; "
                  f"native program {native:.1f} ms (whole process, JSON written); "
                  f"ratio {page[0] / native:.2f}")
        # Long numbers: the exact arithmetic on values of 100 to 1000 digits
        # (Boost's cpp_int in the page, GMP natively).
        for digits in (100, 400, 1000):
            F1 = "10." + "0" * (digits - 3) + "1"
            F2 = "125." + "0" * (digits - 5) + "3"
            page = in_page(F1, F2, "10", 5)
            native = native_ms("plan", F1, F2, "10", "--format", "json")
            print(f"F1 and F2 of {digits} digits: in the worker {page[0]:.1f} ms, to the page {page[1]:.1f} ms; "
                  f"native program {native:.1f} ms; ratio {page[0] / native:.2f}")
        # Outputs a rounding apart, whose plans tie by the hundred thousand.
        for F1, F2, FIN, name in (("1000." + "0" * 37 + "1", "1000", "2kHz", "1000 Hz and 42 digits, 1000 Hz, 2 kHz"),
                                  ("1000." + "0" * 296 + "1", "1000", "2kHz", "1000 Hz and 301 digits, 1000 Hz, 2 kHz"),
                                  ("1000." + "0" * 995 + "1", "1000." + "0" * 990 + "3", "10MHz",
                                   "two outputs of 1000 digits near 1 kHz, 10 MHz")):
            page = in_page(F1, F2, FIN, 3)
            native = native_ms("plan", F1, F2, FIN, "--format", "json")
            print(f"{name}: in the worker {page[0]:.1f} ms, to the page {page[1]:.1f} ms; "
                  f"native program {native:.1f} ms; ratio {page[0] / native:.2f}")
        F1, F2, FIN = "10." + "0" * 997 + "1", "125." + "0" * 995 + "3", "10." + "0" * 996 + "7"
        page = in_page(F1, F2, FIN, 5)
        native = native_ms("plan", F1, F2, FIN, "--format", "json")
        print(f"three fields of 1000 digits: in the worker {page[0]:.1f} ms, to the page {page[1]:.1f} ms; "
              f"native program {native:.1f} ms; ratio {page[0] / native:.2f}")
        print(f"page size: {os.path.getsize(ARGS.page):,} bytes")
    finally:
        browser.quit()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True, help="build-web/gpsdo-dividers.html")
    parser.add_argument("--program", required=True, help="the native build/gpsdo-dividers")
    parser.add_argument("--screenshot", help="write the screenshot of a typical pair here (doc/web-page.png)")
    parser.add_argument("--axe", help="axe-core's axe.min.js (npm install axe-core), for the accessibility test")
    parser.add_argument("--measure", action="store_true", help="print the speed figures, run no test")
    ARGS, rest = parser.parse_known_args()
    for path in (ARGS.page, ARGS.program):
        if not os.path.exists(path):
            sys.exit(f"browser_test.py: {path}: not found")
    if ARGS.measure:
        measure()
        return
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
