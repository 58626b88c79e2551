#!/usr/bin/env python3
"""The folder prompt on a terminal: Tab completes a folder's name in the batch's folder, and the
up arrow brings back the answer given before.

    line_editing_test.py PROGRAM
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

program = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp()
try:
    os.mkdir(os.path.join(work, "gamefolder"))
    with open(os.path.join(work, "batch.txt"), "w") as f:
        f.write("GetPath 'Where?'\nMakePath #got\\one\nGetPath 'Again?'\nMakePath #got\\two\n"
                "Print done\n")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execv(program, [program, "batch.txt"])

    seen = b""

    def read_until(text, seconds=10):
        global seen
        end = time.time() + seconds
        while text not in seen and time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    seen += os.read(fd, 4096)
                except OSError:
                    break
        return text in seen

    ok = read_until(b"Folder: ")
    os.write(fd, b"gamef\t")  # Tab completes the rest of the name
    time.sleep(0.3)
    os.write(fd, b"\r")
    ok = ok and read_until(b"Again?")
    ok = ok and read_until(b"Folder: ", 5)
    os.write(fd, b"\x1b[A\r")  # the up arrow: the answer given before
    ok = ok and read_until(b"done")
    _, status = os.waitpid(pid, 0)
    made = [os.path.isdir(os.path.join(work, "gamefolder", name)) for name in ("one", "two")]
    if ok and all(made) and os.WEXITSTATUS(status) == 0:
        print("PASS line_editing")
        sys.exit(0)
    print("FAIL line_editing: ok=%s made=%s status=%s" % (ok, made, status))
    print(seen.decode(errors="replace"))
    sys.exit(1)
finally:
    shutil.rmtree(work, ignore_errors=True)
