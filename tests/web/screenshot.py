"""Takes the manual's picture of the web page (docs/images/web-page.png): the page opened from
its folder in headless Chromium, after the example's BPS patch was applied to its image.

    python3 tests/web/screenshot.py BUILD_PAGE_FOLDER OUTPUT_PNG
"""

import base64
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import cdp  # noqa: E402

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def main():
    page_folder, output = Path(sys.argv[1]).resolve(), Path(sys.argv[2])
    browser = cdp.Browser()
    try:
        page = browser.open((page_folder / "varnoke.html").as_uri())
        page.page("Emulation.setDeviceMetricsOverride", width=1000, height=1000,
                  deviceScaleFactor=1, mobile=False)
        page.wait_for("window.varnokePage && varnokePage.ready", 60)
        page.set_files("#apply-patch", [EXAMPLES / "expected" / "demo.bps"])
        page.set_files("#apply-original", [EXAMPLES / "game" / "demo.bin"])
        page.evaluate("varnokePage.status = null; document.getElementById('apply').click()")
        page.wait_for("varnokePage.status !== null && !varnokePage.running", 60)
        page.evaluate("varnokePage.paneText()")
        shot = page.page("Page.captureScreenshot", format="png")["data"]
        output.parent.mkdir(parents=True, exist_ok=True)
        output.write_bytes(base64.b64decode(shot))
    finally:
        browser.close()


if __name__ == "__main__":
    main()
