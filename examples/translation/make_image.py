#!/usr/bin/env python3
"""Makes game/story.bin, the story demo's image (4 KiB), from font.tbl and the texts below.

Run once; the image is committed. Layout:
  $000  header: "STORYDEMO", a version
  $100  pointer table: 12 little-endian words, the game addresses of the texts
        (address = offset + $8000; pointer 9 is a null pointer)
  $200  the texts, each ended by the end token $FF; pointers 0 and 3 share a text
  $400  program data
  $C00  free space ($FF bytes)
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

TEXTS = [
    "Welcome to Oakvale![br]Rest a while.",
    "The gate is locked.",
    "Thank you, [name]![wait]",
    None,  # the same text as pointer 0
    "Where are you going?",
    "",
    "Buy something?[br][$F503]Yes  No",  # F5 03: a colour code the table does not know
    "There\u2019s a storm coming.",
    "The end.",
    None,  # a null pointer
    "Good night.",
    "Another test: the other brother.",
]


def read_table(path):
    texts, controls = {}, {}
    for line in open(path, encoding="utf-8").read().splitlines():
        if not line or line[0] in "#;/":
            continue
        left, right = line.split("=", 1)
        if left.startswith("$"):
            controls.setdefault(right[1:-1], bytes.fromhex(left[1:]))
        elif right:
            texts.setdefault(right, bytes.fromhex(left))
    return texts, controls


def encode(text, texts, controls):
    out = bytearray()
    pos = 0
    longest = max(len(t) for t in texts)
    while pos < len(text):
        if text[pos] == "[":
            close = text.index("]", pos)
            inner = text[pos + 1:close]
            out += bytes.fromhex(inner[1:]) if inner.startswith("$") else controls[inner]
            pos = close + 1
            continue
        run = re.split(r"\[", text[pos:], maxsplit=1)[0]
        for length in range(min(longest, len(run)), 0, -1):
            if run[:length] in texts:
                out += texts[run[:length]]
                pos += length
                break
        else:
            raise SystemExit("no entry for %r" % run[0])
    return bytes(out) + b"\xff"


def main():
    texts, controls = read_table(os.path.join(HERE, "font.tbl"))
    image = bytearray(0x1000)
    image[0:16] = b"STORYDEMO\x00\x01\x00\x00\x00\x00\x00"
    for i in range(0x400, 0xC00):
        image[i] = (i * 13 + 7) & 0xFF
    image[0xC00:0x1000] = b"\xff" * 0x400
    at = 0x200
    offsets = []
    for text in TEXTS:
        if text is None:
            offsets.append(None)
            continue
        data = encode(text, texts, controls)
        image[at:at + len(data)] = data
        offsets.append(at)
        at += len(data)
    assert at <= 0x400
    offsets[3] = offsets[0]
    for i, offset in enumerate(offsets):
        value = 0 if offset is None else offset + 0x8000
        image[0x100 + 2 * i:0x102 + 2 * i] = value.to_bytes(2, "little")
    os.makedirs(os.path.join(HERE, "game"), exist_ok=True)
    with open(os.path.join(HERE, "game", "story.bin"), "wb") as out:
        out.write(image)


if __name__ == "__main__":
    main()
