#!/usr/bin/env python3
"""Checks a placement map (Report.svg) against the report written beside it (Report.txt).

    map_check.py Report.svg Report.txt

The map must be well-formed XML and hold one box for each line of the report's placement, in
the report's order, at the report's addresses: the fixed segments, each dispose range with
the segments put into it and its unused space, and the segments appended at the image end.
Every segment of the report is there exactly once (after a failed placement, every segment
placed before it failed). Exit status 0 when all holds, else 1.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
SEGMENT = re.compile(r"^ ?\*Segment ([0-9A-F]{3,}) - (.*): Offset \$([0-9A-F]+)  Size \$([0-9A-F]+)$")
DISPOSE = re.compile(r"^\*Dispose ([0-9A-F]{3,}): Offset \$([0-9A-F]+)  End \$([0-9A-F]+)  Size \$[0-9A-F]+$")
UNUSED = re.compile(r"^ \*Unused Space: Offset \$([0-9A-F]+)  Size \$([0-9A-F]+)$")


def hex_address(value):
    return "$%X" % value


def report_items(text):
    """(kind, index, start, end, title) for each placement line of the report, in order."""
    items = []
    section = None
    segments = None  # the segments of the label section, which a failed placement lacks
    for line in text.split("\n"):
        if line == "Fixed Segments:":
            section = "fixed"
            continue
        if line == "Floating Segments:":
            section = "floating"
            continue
        if line.startswith("*File End:"):
            section = "appended"
            continue
        if line == "Segment\\Label Placement":
            section = "labels"
            segments = set()
            continue
        match = SEGMENT.match(line)
        if match:
            index, start, size = int(match[1], 16), int(match[3], 16), int(match[4], 16)
            if section == "labels":
                segments.add(index)
                continue
            items.append((section, index, start, start + size, line.lstrip(" *")))
            continue
        match = DISPOSE.match(line)
        if match:
            items.append(("range", int(match[1], 16), int(match[2], 16), int(match[3], 16),
                          line.lstrip(" *")))
            continue
        match = UNUSED.match(line)
        if match:
            start = int(match[1], 16)
            items.append(("unused", None, start, start + int(match[2], 16), line.lstrip(" *")))
    return items, segments


def main():
    svg_path, report_path = sys.argv[1], sys.argv[2]
    try:
        root = ElementTree.parse(svg_path).getroot()
    except ElementTree.ParseError as error:
        print("%s is not well-formed: %s" % (svg_path, error))
        return 1
    if root.tag != SVG + "svg":
        print("%s is no SVG drawing: %s" % (svg_path, root.tag))
        return 1
    with open(report_path, encoding="utf-8", errors="replace") as report:
        items, segments = report_items(report.read())
    boxes = []
    for group in root.iter(SVG + "g"):
        kind = group.get("data-kind")
        if kind is None or kind == "image":
            continue
        title = group.find(SVG + "title")
        boxes.append((kind, int(group.get("data-index")), group.get("data-start"),
                      group.get("data-end"), title.text if title is not None else None))
    problems = []
    if len(boxes) != len(items):
        problems.append("%d boxes for %d placement lines of the report" % (len(boxes), len(items)))
    for position, (item, box) in enumerate(zip(items, boxes)):
        kind, index, start, end, title = item
        want = (kind, hex_address(start), hex_address(end), title)
        have = (box[0], box[2], box[3], box[4])
        if want != have or (index is not None and index != box[1]):
            problems.append("box %d: %s, the report says %s (index %s)" % (position, have, want, index))
    placed = [box[1] for box in boxes if box[0] in ("fixed", "floating", "appended")]
    if len(set(placed)) != len(placed) or (segments is not None and sorted(placed) != sorted(segments)):
        problems.append("segments on the map %s, in the report %s" % (sorted(placed), sorted(segments)))
    # Within each range the segments follow each other from its start.
    at = None
    for kind, _, start, end, _ in ((b[0], b[1], int(b[2][1:], 16), int(b[3][1:], 16), b[4]) for b in boxes):
        if kind == "range":
            at = start
        elif kind in ("floating", "unused"):
            if start != at:
                problems.append("a box at $%X where its range had reached $%X" % (start, at))
            at = end
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
