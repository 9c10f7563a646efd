#!/usr/bin/env python3
"""The report desk in a real browser: headless Chromium, driven through
chromium-driver by Selenium, logs in on the login page, runs pnsales for a
quarter of the demo firm through the form, sees the report and its chart,
downloads the CSV and checks its grand total row against the PDF's.

Usage: desk_browser_test.py BIN_DIR [SCREENSHOT_DIR]
BIN_DIR holds ztdesk, ztutil and the report programs.  Screenshots of the
login page, the form, the report view and the chart go to SCREENSHOT_DIR
(or ZT_SCREENSHOTS) when given.  Exit status 0 when every check holds.
"""
import base64
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import Select, WebDriverWait

PASSWORD = "browser-test-password"


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def start_desk(bin_dir, firm):
    env = dict(os.environ, ZTREST=firm, ZTCLOCK="1996-07-15 10:00")
    subprocess.run([os.path.join(bin_dir, "ztdesk"), "user", "add", "demo", "--firm", firm],
                   input=PASSWORD + "\n", text=True, env=env, check=True, capture_output=True)
    desk = subprocess.Popen([os.path.join(bin_dir, "ztdesk"), "--firm", firm, "--listen", "127.0.0.1:0"],
                            env=env, stderr=subprocess.PIPE, text=True)
    line = desk.stderr.readline()
    m = re.search(r"listening on (http://127\.0\.0\.1:\d+)/", line)
    if not m:
        desk.kill()
        fail("ztdesk did not start: " + line)
    return desk, m.group(1)


def browser(profile, downloads):
    options = webdriver.ChromeOptions()
    for arg in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--window-size=1280,1000"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    options.binary_location = "/usr/bin/chromium"
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        "plugins.always_open_pdf_externally": False,
    })
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def fetch_bytes(driver, url):
    """The document at url as the logged-in page fetches it."""
    data = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(arguments[0], {credentials: 'same-origin'}).then((r) => r.arrayBuffer()).then((b) => {
          let s = ''; const a = new Uint8Array(b);
          for (let i = 0; i < a.length; i++) s += String.fromCharCode(a[i]);
          done(btoa(s));
        }).catch((e) => done('ERROR ' + e));""", url)
    if data.startswith("ERROR"):
        fail(url + ": " + data)
    return base64.b64decode(data)


def main():
    if len(sys.argv) < 2:
        fail(__doc__)
    bin_dir = os.path.abspath(sys.argv[1])
    shots = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("ZT_SCREENSHOTS", "")
    work = tempfile.mkdtemp(prefix="zt_desk_browser_")
    firm = os.path.join(work, "firm")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    subprocess.run([os.path.join(bin_dir, "ztutil"), "demo", firm], check=True, capture_output=True)
    desk, base = start_desk(bin_dir, firm)
    driver = None
    try:
        driver = browser(os.path.join(work, "profile"), downloads)
        wait = WebDriverWait(driver, 60)

        def shot(name, element=None):
            if shots:
                os.makedirs(shots, exist_ok=True)
                path = os.path.join(shots, name + ".png")
                (element.screenshot(path) if element is not None else driver.save_screenshot(path))

        # A report address without a session goes to the login page.
        driver.get(base + "/report/pnsales")
        wait.until(ec.url_to_be(base + "/login"))
        shot("login")
        driver.find_element(By.ID, "user").send_keys("demo")
        driver.find_element(By.ID, "password").send_keys(PASSWORD)
        driver.find_element(By.ID, "login-button").click()
        wait.until(ec.presence_of_element_located((By.ID, "report-list")))
        names = [a.get_attribute("data-report") for a in driver.find_elements(By.CSS_SELECTOR, "#report-list a.report")]
        if names != ["pnsales", "pnmerch", "pnservice", "vestrasales", "cashadv", "srvincome", "arcollect"]:
            fail("the report list shows %s" % names)

        driver.find_element(By.CSS_SELECTOR, "a[data-report=pnsales]").click()
        wait.until(ec.presence_of_element_located((By.ID, "run-form")))
        locations = [o.text for o in Select(driver.find_element(By.ID, "location")).options]
        if locations[0] != "All locations" or not any("Riverside Funeral Home" in l for l in locations):
            fail("the location choices are %s" % locations)
        Select(driver.find_element(By.ID, "period-kind")).select_by_value("quarter")
        Select(driver.find_element(By.ID, "quarter")).select_by_value("3")
        year = driver.find_element(By.ID, "quarter-year")
        year.clear()
        year.send_keys("1995")
        shot("form")
        driver.find_element(By.ID, "run-button").click()
        wait.until(ec.presence_of_element_located((By.CSS_SELECTOR, "#run-state[data-state=done], #run-state[data-state=failed]")))
        state = driver.find_element(By.ID, "run-state").get_attribute("data-state")
        if state != "done":
            message = driver.find_elements(By.ID, "run-message")
            fail("the run ended " + state + ": " + (message[0].text if message else ""))

        # The report's first page in the page's frame, and the chart.
        frame = driver.find_element(By.ID, "pdf")
        pdf = fetch_bytes(driver, frame.get_attribute("src"))
        if not pdf.startswith(b"%PDF"):
            fail("the frame does not hold a PDF")
        chart = driver.find_element(By.ID, "chart")
        wait.until(lambda d: d.execute_script("return arguments[0].complete && arguments[0].naturalWidth > 0", chart))
        time.sleep(2)  # the PDF viewer draws the first page
        shot("report")
        driver.execute_script("arguments[0].scrollIntoView()", chart)
        shot("chart", chart)
        svg = fetch_bytes(driver, chart.get_attribute("src")).decode()
        for text in ["Riverside Funeral Home", "21,584.96", "Lakeshore Memorial Chapel", "65,763.30", "87,348.26"]:
            if text not in svg:
                fail("the chart lacks " + text)

        # The CSV through the page's own download link.
        driver.find_element(By.ID, "csv-link").click()
        deadline = time.time() + 30
        csv_files = []
        while time.time() < deadline:
            csv_files = [f for f in os.listdir(downloads) if f.endswith(".csv")]
            if csv_files:
                break
            time.sleep(0.2)
        if not csv_files:
            fail("the CSV was not downloaded")
        with open(os.path.join(downloads, csv_files[0]), encoding="utf-8") as f:
            rows = [line.rstrip("\r\n").split(",") for line in f]
        grand = [r for r in rows if r[0] == "grand total"]
        if len(grand) != 1:
            fail("the CSV has %d grand total rows" % len(grand))
        csv_amounts = [v for v in grand[0][1:] if re.fullmatch(r"-?\d+\.\d\d", v)]
        pdf_path = os.path.join(work, "report.pdf")
        with open(pdf_path, "wb") as f:
            f.write(pdf)
        text = subprocess.run(["pdftotext", "-layout", pdf_path, "-"], check=True, capture_output=True,
                              text=True).stdout
        # The grand total line, not the "Grand Total:" line of the location totals block.
        lines = [l for l in text.splitlines() if re.search(r"Grand Total\s+-?\d", l)]
        if len(lines) != 1:
            fail("the PDF has %d Grand Total lines" % len(lines))
        pdf_amounts = re.findall(r"-?\d+\.\d\d", lines[0])
        if csv_amounts != pdf_amounts:
            fail("the CSV's grand total %s differs from the PDF's %s" % (csv_amounts, pdf_amounts))
        # The history lists the run with its documents.
        driver.find_element(By.ID, "nav-history").click()
        wait.until(ec.presence_of_element_located((By.ID, "history")))
        cells = [td.text for td in driver.find_elements(By.CSS_SELECTOR, "#history tbody tr:first-child td")]
        if cells[1:5] != ["demo", "pnsales", "quarter 1995-Q3, all locations, detail", "done"]:
            fail("the history's first line is %s" % cells)
        shot("history")
        print("ok: logged in, ran pnsales for 1995-Q3, grand total %s in the PDF and the CSV" % pdf_amounts[-1])
    finally:
        if driver is not None:
            driver.quit()
        desk.send_signal(signal.SIGTERM)
        desk.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
