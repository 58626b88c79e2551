"""The web page in a real browser (headless Chromium), opened from its folder (file://) as a
player would open it, and from a static host: patches applied and refused, the example mod
cycle run to the bytes of examples/expected, a stop that leaves nothing half saved, Extern
refused, a file too large refused.

    python3 tests/web/page_test.py BUILD_PAGE_FOLDER [unittest options]
"""

import functools
import http.server
import io
import json
import os
import sys
import tempfile
import threading
import time
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import cdp  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
PAGE = None  # the folder of the built page (argument)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.TemporaryDirectory(prefix="varnoke-web-downloads-")
        cls.browser = cdp.Browser(downloads=cls.downloads.name)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.downloads.cleanup()

    def saved(self, button_js, name):
        """Presses a Save button (a JavaScript expression of it); the bytes saved as name."""
        path = Path(self.downloads.name) / name
        path.unlink(missing_ok=True)
        self.js(f"({button_js}).click()")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if path.exists() and not list(Path(self.downloads.name).glob("*.crdownload")):
                return path.read_bytes()
            time.sleep(0.05)
        self.fail(f"{name} was not saved")

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="varnoke-web-test-")
        self.dir = Path(self.scratch.name)
        self.open((PAGE / "varnoke.html").as_uri())

    def tearDown(self):
        self.scratch.cleanup()

    def open(self, url):
        self.page = self.browser.open(url)
        self.page.wait_for("window.varnokePage && varnokePage.ready", 60)

    def js(self, expression):
        return self.page.evaluate(expression)

    def click(self, button):
        self.js(f"document.getElementById({json.dumps(button)}).click()")

    def finish(self):
        """Waits for the run to end; its status."""
        self.page.wait_for("varnokePage.status !== null && !varnokePage.running", 120)
        return self.js("varnokePage.status")

    def start(self, button):
        self.js("varnokePage.status = null")
        self.click(button)

    def pane(self):
        return self.js("varnokePage.paneText()")

    def outputs(self):
        return sorted(self.js("[...varnokePage.outputs.keys()]"))

    def write(self, name, data):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def give_mod(self, paths, into=""):
        """Gives files to Run a Mod (into a folder of the mod); waits until they are taken."""
        self.js(f"document.getElementById('mod-into').value = {json.dumps(into)}")
        before = self.js("varnokePage.files.length")
        self.page.set_files("#mod-files", paths)
        self.page.wait_for(f"varnokePage.files.length > {before}", 60)

    def run_batch(self, name):
        self.js(f"document.getElementById('batch').value = {json.dumps(name)}")
        self.assertEqual(self.js("document.getElementById('batch').value"), name)
        self.start("run")
        return self.finish()

    def apply(self, patch, original):
        self.page.set_files("#apply-patch", [patch])
        self.page.set_files("#apply-original", [original])
        self.start("apply")
        return self.finish()


class PatchTest(PageTest):
    def test_example_patches_apply_to_the_modded_image(self):
        expected = (EXAMPLES / "expected" / "demo.bin").read_bytes()
        # (patch, status, what the page says of its checks)
        for patch, status, says in [
            ("demo.bps", 0, "The patch's checks passed"),
            ("demo.ips", 3, "An IPS patch holds no checks"),
        ]:
            with self.subTest(patch=patch):
                self.open((PAGE / "varnoke.html").as_uri())
                self.assertEqual(
                    self.apply(EXAMPLES / "expected" / patch, EXAMPLES / "game" / "demo.bin"),
                    status)
                self.assertIn(says, self.pane())
                self.assertEqual(self.outputs(), ["demo.bin"])
                self.assertEqual(self.page.output_bytes("demo.bin"), expected)

    def test_bps_checks_are_shown(self):
        self.apply(EXAMPLES / "expected" / "demo.bps", EXAMPLES / "game" / "demo.bin")
        pane = self.pane()
        self.assertIn("Source CRC-32: 1C3094DA", pane)
        self.assertIn("Patch CRC-32: F1BF3742 (right)", pane)

    def test_a_damaged_patch_or_a_wrong_original_is_refused_and_nothing_is_offered(self):
        bps = (EXAMPLES / "expected" / "demo.bps").read_bytes()
        ips = (EXAMPLES / "expected" / "demo.ips").read_bytes()
        flipped = bytearray(bps)
        flipped[len(bps) // 2] ^= 0xFF
        other = bytearray((EXAMPLES / "game" / "demo.bin").read_bytes())
        other[0] ^= 1
        cases = [
            ("cut-off BPS", "demo.bps", bps[: len(bps) - 9], None),
            ("BPS with a changed byte", "demo.bps", bytes(flipped), None),
            ("cut-off IPS", "demo.ips", ips[: len(ips) // 2], None),
            ("BPS on another original", "demo.bps", bps, bytes(other)),
        ]
        for name, file, data, original in cases:
            with self.subTest(name):
                self.open((PAGE / "varnoke.html").as_uri())
                patch = self.write(name + "/" + file, data)
                source = (self.write(name + "/demo.bin", original) if original
                          else EXAMPLES / "game" / "demo.bin")
                self.assertEqual(self.apply(patch, source), 1)
                self.assertIn("The patch was not applied; nothing was written", self.pane())
                self.assertEqual(self.outputs(), [])
                self.assertEqual(self.js("document.querySelectorAll('#outputs li').length"), 0)

    def test_make_patch_gives_the_example_patches(self):
        for form in ["bps", "ips"]:
            with self.subTest(form=form):
                self.open((PAGE / "varnoke.html").as_uri())
                self.page.set_files("#make-original", [EXAMPLES / "game" / "demo.bin"])
                self.page.set_files("#make-modified", [EXAMPLES / "expected" / "demo.bin"])
                self.js(f"document.getElementById('make-format').value = '{form}'")
                self.start("make")
                self.assertEqual(self.finish(), 0)
                self.assertEqual(self.page.output_bytes("demo." + form),
                                 (EXAMPLES / "expected" / ("demo." + form)).read_bytes())

    def test_the_page_works_from_a_static_host(self):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=str(PAGE))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.open(f"http://127.0.0.1:{server.server_address[1]}/varnoke.html")
            self.assertEqual(
                self.apply(EXAMPLES / "expected" / "demo.bps", EXAMPLES / "game" / "demo.bin"), 0)
            self.assertEqual(self.page.output_bytes("demo.bin"),
                             (EXAMPLES / "expected" / "demo.bin").read_bytes())
        finally:
            server.shutdown()
            server.server_close()


class ModTest(PageTest):
    def test_example_cycle_gives_the_expected_files(self):
        # The mod as its author would hand it out: a zip of the example folder (deflated).
        mod = self.dir / "mod.zip"
        with zipfile.ZipFile(mod, "w", zipfile.ZIP_DEFLATED) as archive:
            for name in ["split.txt", "inject.txt", "patch.txt", "mod.inj", "game/demo.bin"]:
                archive.write(EXAMPLES / name, name)
            archive.writestr("twice.txt", "RunBatch inject.txt\r\nRunBatch inject.txt\r\n")
        self.give_mod([mod])
        self.assertEqual(self.run_batch("split.txt"), 0)
        self.assertIn("work/prices.bin", self.outputs())
        # The edited piece goes into the folder the split made.
        self.give_mod([EXAMPLES / "edits" / "prices.bin"], into="work")
        self.assertEqual(self.run_batch("inject.txt"), 0)
        self.assertIn("out/demo.bin", self.outputs())
        self.assertEqual(self.page.output_bytes("out/demo.bin"),
                         (EXAMPLES / "expected" / "demo.bin").read_bytes())
        self.assertEqual(self.page.output_bytes("Report.txt"),
                         (EXAMPLES / "expected" / "Report.txt").read_bytes())
        # The placement map is shown in the page: the picture of Report.svg.
        self.assertEqual(self.js("document.querySelectorAll('#map img').length"), 1)
        self.assertEqual(self.js("varnokePage.maps[0]").encode(),
                         self.page.output_bytes("Report.svg"))
        # Each RunInject of a run has its map.
        self.assertEqual(self.run_batch("twice.txt"), 0)
        self.assertEqual(self.js("document.querySelectorAll('#map img').length"), 2)
        self.assertEqual(self.page.output_bytes("out/demo.bin"),
                         (EXAMPLES / "expected" / "demo.bin").read_bytes())
        self.assertEqual(self.run_batch("patch.txt"), 0)
        for name in ["demo.ips", "demo.bps"]:
            self.assertEqual(self.page.output_bytes("out/" + name),
                             (EXAMPLES / "expected" / name).read_bytes(), name)
        # Saved one by one, and all in one zip with their folders.
        self.assertEqual(
            self.saved("document.querySelector('#outputs button[data-name=\"out/demo.bps\"]')",
                       "demo.bps"),
            (EXAMPLES / "expected" / "demo.bps").read_bytes())
        archive = zipfile.ZipFile(io.BytesIO(self.saved("document.getElementById('save-all')",
                                                        "varnoke-outputs.zip")))
        self.assertIsNone(archive.testzip())
        self.assertEqual(sorted(archive.namelist()), self.outputs())
        for name in ["demo.ips", "demo.bps"]:
            self.assertEqual(archive.read("out/" + name),
                             (EXAMPLES / "expected" / name).read_bytes())

    def test_a_mod_folder_keeps_its_folders(self):
        self.page.set_files("#mod-folder", [EXAMPLES])
        self.page.wait_for("varnokePage.files.includes('examples/game/demo.bin')", 60)
        self.assertEqual(self.run_batch("examples/split.txt"), 0)
        image = (EXAMPLES / "game" / "demo.bin").read_bytes()
        # (piece, its place in the image, its length)
        for name, start, length in [("pointers.bin", 0x10, 8), ("texts.bin", 0x20, 0x40),
                                    ("prices.bin", 0x100, 128)]:
            self.assertEqual(self.page.output_bytes("examples/work/" + name),
                             image[start:start + length], name)

    def test_stop_at_a_pause_leaves_only_whole_outputs(self):
        data = bytes(range(256)) * 64
        batch = self.write("stop/batch.txt",
                           b"LoadFile data.bin\r\nExtract 0 $1000 first.bin\r\nPause 'Stop now'\r\n"
                           b"Extract $1000 $1000 second.bin\r\nPrint 'not reached'\r\n")
        self.give_mod([batch, self.write("stop/data.bin", data)])
        self.js("varnokePage.status = null")
        self.js("document.getElementById('batch').value = 'batch.txt'")
        self.click("run")
        # The engine waits at the Pause: Stop instead of the key.
        self.page.wait_for("!document.getElementById('key').disabled", 60)
        self.click("stop")
        self.assertEqual(self.finish(), 1)
        self.assertIn("Batch stopped by the user", self.pane())
        self.assertNotIn("not reached", self.pane())
        self.assertEqual(self.outputs(), ["first.bin"])
        self.assertEqual(self.page.output_bytes("first.bin"), data[:0x1000])

    def answer_dialog(self, number, button, choice=None):
        """Waits for the page's dialog of the number-th question since it opened, picks choice
        in its list (when given), presses button; the dialog's title."""
        self.page.wait_for(
            f"varnokePage.asked >= {number} && document.getElementById('ask').open", 60)
        title = self.js("document.getElementById('ask-title').textContent")
        if choice is not None:
            self.js(f"document.getElementById('ask-choice').value = {json.dumps(choice)}")
            self.assertEqual(self.js("document.getElementById('ask-choice').value"), choice)
        self.click(button)
        return title

    def test_get_file_picks_among_the_files_and_cancel_asks_to_abort(self):
        data = b"the data the batch copies"
        batch = self.write("pick/batch.txt", b"GetFile 'Pick the data'\r\nCopy #got copy.bin\r\n")
        self.give_mod([batch, self.write("pick/data.bin", data)])
        # (answers to the dialogs in turn: button, choice; the status; the outputs)
        cases = [
            ("picked", [("ask-ok", "/files/data.bin")], 0, ["copy.bin"]),
            ("cancelled, then OK to go on, then picked",
             [("ask-cancel", None), ("ask-ok", None), ("ask-ok", "/files/data.bin")], 0,
             ["copy.bin"]),
            ("cancelled, then Cancel to abort", [("ask-cancel", None), ("ask-cancel", None)], 1,
             []),
        ]
        for name, answers, status, outputs in cases:
            with self.subTest(name):
                self.js("varnokePage.status = null")
                self.js("document.getElementById('batch').value = 'batch.txt'")
                asked = self.js("varnokePage.asked")
                self.click("run")
                titles = [self.answer_dialog(asked + n + 1, button, choice)
                          for n, (button, choice) in enumerate(answers)]
                self.assertEqual(self.finish(), status)
                self.assertEqual(titles[0], "Pick the data")
                if len(titles) > 1:
                    self.assertIn("User Cancellation", titles[1])
                self.assertEqual(self.outputs(), outputs)
                if outputs:
                    self.assertEqual(self.page.output_bytes("copy.bin"), data)

    def test_the_pane_keeps_its_last_lines_and_says_how_many_went(self):
        # A script that prints 2000 lines and runs itself, 64 deep: 128000 lines and more.
        lines = b"".join(b"Print 'line %d'\r\n" % n for n in range(2000))
        batch = self.write("flood/flood.txt", lines + b"RunBatch flood.txt\r\n")
        self.give_mod([batch])
        self.run_batch("flood.txt")
        self.assertLessEqual(self.js("varnokePage.paneLineCount()"), 100000)
        self.assertGreater(self.js("varnokePage.paneLineCount()"), 80000)
        marker = self.js("document.getElementById('pane-dropped').textContent")
        self.assertRegex(marker, r"^\[\d+ earlier lines are not shown here\]\n$")
        dropped = int(marker[1:].split()[0])
        # The lines shown and the lines dropped are every line written.
        written = self.js("varnokePage.paneText()").count("\n") - 1 + dropped
        self.assertGreater(written, 128000)
        # The oldest lines went, whole: the pane starts at a line of the script after the marker.
        first = self.pane()[len(marker):].split("\n", 1)[0]
        self.assertRegex(first, r"^line \d+$")
        self.assertNotEqual(first, "line 0")

    def test_pause_goes_on_at_the_button_or_a_key(self):
        batch = self.write("pause/batch.txt", b"Pause 'Press a key'\r\nPrint 'after the pause'\r\n")
        self.give_mod([batch])
        presses = {
            "the button": lambda: self.click("key"),
            "a key": lambda: self.page.page("Input.dispatchKeyEvent", type="keyDown", key="a",
                                            text="a"),
        }
        for name, press in presses.items():
            with self.subTest(name):
                self.js("varnokePage.status = null")
                self.js("document.getElementById('batch').value = 'batch.txt'")
                self.click("run")
                self.page.wait_for("!document.getElementById('key').disabled", 60)
                self.assertIsNone(self.js("varnokePage.status"))
                press()
                self.assertEqual(self.finish(), 0)
                self.assertIn("Press a key\nafter the pause", self.pane())

    def test_extern_stops_the_batch_naming_the_command(self):
        batch = self.write("extern/batch.txt",
                           b"Print 'before'\r\nExtern tool.exe a.bin\r\nPrint 'after'\r\n")
        self.give_mod([batch])
        self.assertEqual(self.run_batch("batch.txt"), 1)
        pane = self.pane()
        self.assertIn("before", pane)
        self.assertIn("Extern can't run in a web page: the batch stops at Extern tool.exe a.bin",
                      pane)
        self.assertNotIn("after", pane)

    def test_an_engine_that_stops_working_ends_the_run_and_says_so(self):
        # A run of an entry the engine lacks fails inside the worker, as an abort of the engine
        # would: the page must not wait for the run's end for ever.
        self.js("varnokePage.status = null; varnokePage.runEntry('varnoke_web_no_such_entry', [], [])")
        self.assertEqual(self.finish(), -1)
        self.assertIn("The page's engine stopped (", self.pane())
        self.assertIn("reload the page to go on", self.pane())
        self.assertEqual(self.js("document.getElementById('state').textContent"),
                         "Stopped: reload the page")
        self.assertTrue(self.js("document.getElementById('run').disabled"))
        self.assertTrue(self.js("document.getElementById('apply').disabled"))

    def test_a_file_too_large_is_refused_unread(self):
        # Sparse: it takes no room on the disk, and the page must not read it to refuse it.
        large = self.dir / "huge.bin"
        with open(large, "wb") as f:
            f.truncate((512 << 20) + 1)
        self.js("document.getElementById('mod-into').value = ''")
        self.page.set_files("#mod-files", [large])
        refusal = self.page.wait_for("varnokePage.refusals[0]", 60)
        self.assertIn("huge.bin can't be taken: it holds 536870913 bytes", refusal)
        self.assertEqual(self.js("varnokePage.files"), [])


if __name__ == "__main__":
    PAGE = Path(sys.argv.pop(1)).resolve()
    unittest.main()
