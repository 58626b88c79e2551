#!/usr/bin/env python3
"""Varnoke.exe at a console, under Wine: the console is Wine's, on a pseudo terminal.

    console_win32_test.py keys WINE PROGRAM
    console_win32_test.py dialogs WINE PROGRAM PRESS_DIALOG

keys: Pause waits for a key typed at the console; Ctrl-C stops the batch cleanly; names in
UTF-8 and in the ANSI code page reach the console as the characters they are.
dialogs (needs a display, else it exits 77, a skip): GetPath and GetFile show the system's
folder browser and open-file dialog, and a cancel shows the abort question, answered by
PRESS_DIALOG (a Windows program on the same desktop that presses the dialogs' buttons).
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


class Console:
    """The program on a pseudo terminal, which Wine turns into a console."""

    def __init__(self, wine, program, batch, folder):
        env = dict(os.environ, LANG="C.UTF-8")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execvpe(wine, [wine, program, batch], env)
        self.raw = b""

    def pump(self, seconds):
        """Reads what the program writes for up to seconds; False once it has closed."""
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:
                    return False
                if not data:
                    return False
                self.raw += data
        return True

    def wait_for(self, text, seconds=30):
        end = time.time() + seconds
        while text.encode() not in self.text_bytes() and time.time() < end:
            if not self.pump(0.1):
                break
        return text.encode() in self.text_bytes()

    def type(self, keys):
        os.write(self.fd, keys)

    def finish(self, seconds=30):
        """The program's exit status (None when it had to be killed)."""
        end = time.time() + seconds
        while time.time() < end:
            self.pump(0.1)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.pump(0.2)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        return None

    def text_bytes(self):
        """The output without the console's cursor sequences and carriage returns."""
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", self.raw).replace(b"\r", b"")


def run_keys(wine, program, work):
    pause = "Print start\r\nPause waiting\r\nPrint after\r\n"
    with open(os.path.join(work, "pause.txt"), "w", newline="") as f:
        f.write(pause)

    console = Console(wine, program, "pause.txt", work)
    check(console.wait_for("waiting"), "Pause: the batch reached its Pause")
    time.sleep(0.3)
    check(b"after" not in console.text_bytes(), "Pause: the batch waits for a key")
    console.type(b"x")
    status = console.finish()
    check(status == 0, "Pause: exit status %s after a key, expected 0" % status)
    check(b"after\n" in console.text_bytes(), "Pause: a key ends the wait")

    console = Console(wine, program, "pause.txt", work)
    check(console.wait_for("waiting"), "Ctrl-C: the batch reached its Pause")
    time.sleep(0.3)
    console.type(b"\x03")
    status = console.finish()
    text = console.text_bytes()
    check(status == 1, "Ctrl-C: exit status %s, expected 1" % status)
    check(b"Batch stopped by the user\n" in text, "Ctrl-C: the stop is reported: %r" % text)
    check(b"after" not in text, "Ctrl-C: no command runs after the stop")
    check(not [n for n in os.listdir(work) if ".varnoke" in n], "Ctrl-C: no file left behind")

    # Ctrl-C in the middle of a long Copy: the new file beside the target goes, the target
    # never appears.
    with open(os.path.join(work, "big.bin"), "wb") as f:
        f.truncate(4 << 30)  # sparse: no disk space, but the copy writes every byte
    with open(os.path.join(work, "copy.txt"), "w", newline="") as f:
        f.write("Print copying\r\nCopy big.bin out.bin\r\nPrint after\r\n")
    console = Console(wine, program, "copy.txt", work)
    check(console.wait_for("copying"), "Ctrl-C in Copy: the batch started")
    end = time.time() + 30
    while time.time() < end and not [n for n in os.listdir(work) if ".varnoke" in n]:
        console.pump(0.02)
    check([n for n in os.listdir(work) if ".varnoke" in n], "Ctrl-C in Copy: the copy began")
    console.type(b"\x03")
    status = console.finish(60)
    text = console.text_bytes()
    check(status == 1, "Ctrl-C in Copy: exit status %s, expected 1" % status)
    check(b"Batch stopped by the user\n" in text, "Ctrl-C in Copy: the stop is reported: %r" % text)
    check(b"after" not in text, "Ctrl-C in Copy: no command runs after the stop")
    left = [n for n in os.listdir(work) if ".varnoke" in n or n == "out.bin"]
    check(not left, "Ctrl-C in Copy: files left behind: %r" % left)
    os.remove(os.path.join(work, "big.bin"))

    with open(os.path.join(work, "names.txt"), "wb") as f:
        f.write(b"Print 'lot\xc3\xa9'\r\nPrint 'caf\xe9'\r\n")
    console = Console(wine, program, "names.txt", work)
    status = console.finish()
    text = console.text_bytes()
    check(status == 0, "names: exit status %s" % status)
    check("loté\ncafé\n".encode() in text, "names: UTF-8 and ANSI text shown as such: %r" % text)


def run_dialogs(wine, program, press, work):
    def press_dialog(title, action):
        result = subprocess.run([wine, press, title, action], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=60)
        check(result.returncode == 0, "dialogs: no window %r to answer with %s" % (title, action))

    with open(os.path.join(work, "folder.txt"), "w", newline="") as f:
        f.write("GetPath 'Where is the game?'\r\nPrint after\r\n")
    console = Console(wine, program, "folder.txt", work)
    # The browser's title is the system's; the prompt is its instruction text.
    press_dialog("Browse for Folder", "cancel")
    press_dialog("User Cancellation", "ok")  # OK: the browser is shown again
    press_dialog("Browse for Folder", "cancel")
    press_dialog("User Cancellation", "cancel")  # Cancel: the batch stops
    status = console.finish()
    check(status == 1, "GetPath: exit status %s after Cancel, expected 1" % status)
    check(b"after" not in console.text_bytes(), "GetPath: the batch stops after Cancel")

    with open(os.path.join(work, "data.bin"), "wb") as f:
        f.write(b"game data")
    with open(os.path.join(work, "file.txt"), "w", newline="") as f:
        f.write("GetFile 'Pick the game'\r\nCopy #got copy.bin\r\nPrint done\r\n")
    console = Console(wine, program, "file.txt", work)
    press_dialog("Pick the game", "file=data.bin")  # the dialog opens in the working folder
    status = console.finish()
    check(status == 0, "GetFile: exit status %s, expected 0" % status)
    check(b"done\n" in console.text_bytes(), "GetFile: the batch goes on")
    copied = os.path.join(work, "copy.bin")
    check(os.path.exists(copied) and open(copied, "rb").read() == b"game data",
          "GetFile: the chosen file is #got")


def main():
    mode, wine, program = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    if mode == "dialogs" and not os.environ.get("DISPLAY"):
        print("SKIP: the dialogs need a display (scripts/test.sh starts Xvfb)")
        return 77
    work = tempfile.mkdtemp(prefix="varnoke-console-")
    try:
        if mode == "keys":
            run_keys(wine, program, work)
        else:
            run_dialogs(wine, program, os.path.abspath(sys.argv[4]), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        return 1
    print("PASS console %s" % mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
