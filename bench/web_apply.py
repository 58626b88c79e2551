"""ApplyPatch of a BPS patch in the web page (headless Chromium) against the console program on
the same files, taking turns: the page's time runs from the files' choice to the patched file
offered (the files read into the page included, as the console program reads them too); the
browser's start and the page's load are left out.

    python3 bench/web_apply.py PAGE_FOLDER VARNOKE WORK_DIR RUNS [MIB]

Prints the median seconds of each side and the median, least and greatest of the run-by-run
ratios (page / console).
"""

import os
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "web"))
import cdp  # noqa: E402


def main():
    page_folder, program, work, runs = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3]), int(
        sys.argv[4])
    page_folder, program, work = page_folder.resolve(), str(Path(program).resolve()), work.resolve()
    mib = int(sys.argv[5]) if len(sys.argv) > 5 else 256
    work.mkdir(parents=True, exist_ok=True)
    original = work / f"web{mib}.bin"
    modified = work / f"web{mib}_modified.bin"
    if not original.exists() or original.stat().st_size != mib << 20:
        with open(original, "wb") as f:
            f.write(os.urandom(mib << 20))
        # 64 scattered stretches of 64 KiB changed.
        data = bytearray(original.read_bytes())
        rng = random.Random(1)
        for _ in range(64):
            at = rng.randrange(0, len(data) - 65536)
            data[at:at + 65536] = os.urandom(65536)
        modified.write_bytes(data)
    (work / "web_make.txt").write_text(f"MakePatch {original.name} {modified.name} web.bps\n")
    (work / "web_apply.txt").write_text(f"ApplyPatch web.bps {original.name} web_out.bin\n")
    subprocess.run([program, "web_make.txt"], cwd=work, check=True, stdout=subprocess.DEVNULL)

    browser = cdp.Browser()
    console_s, page_s, ratios = [], [], []
    try:
        for _ in range(runs):
            (work / "web_out.bin").unlink(missing_ok=True)
            start = time.monotonic()
            subprocess.run([program, "web_apply.txt"], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
            console = time.monotonic() - start
            page = browser.open((page_folder / "varnoke.html").as_uri())
            page.wait_for("window.varnokePage && varnokePage.ready", 60)
            start = time.monotonic()
            page.set_files("#apply-patch", [work / "web.bps"])
            page.set_files("#apply-original", [original])
            page.evaluate("varnokePage.status = null; document.getElementById('apply').click()")
            page.wait_for("varnokePage.status !== null && !varnokePage.running", 600)
            web = time.monotonic() - start
            if page.evaluate("varnokePage.status") != 0:
                raise SystemExit("the page did not apply the patch")
            size = page.evaluate("[...varnokePage.outputs.values()][0]?.length ?? -1")
            if size != modified.stat().st_size:
                raise SystemExit("the page's patched file has the wrong size")
            console_s.append(console)
            page_s.append(web)
            ratios.append(web / max(console, 0.01))
    finally:
        browser.close()
        (work / "web_out.bin").unlink(missing_ok=True)
    print(f"{statistics.median(page_s):.2f} {statistics.median(console_s):.2f} "
          f"{statistics.median(ratios):.3f} {min(ratios):.3f} {max(ratios):.3f}")


if __name__ == "__main__":
    main()
