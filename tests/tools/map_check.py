#!/usr/bin/env python3
"""Checks a placement map (Report.svg) against the report written beside it (Report.txt).

    map_check.py Report.svg Report.txt

The map must be well-formed XML and hold one box for each line of the report's placement, in
the report's order, at the report's addresses: the fixed segments, each dispose range with
the segments put into it and its unused space, and the segments appended at the image end.
Every segment of the report is there exactly once (after a failed placement, every segment
placed before it failed).

The drawing must be true to the bytes: every unbroken stretch of the axis has one scale
(data-per-byte), a box lies where that scale and the breaks (data-breaks) put its address and
is as wide as its bytes (to a pixel; a box too thin for that at the widest picture is drawn
a few pixels wide), and boxes of equal size are equally wide. Names come from the report: a name drawn in a
box or under a leader is the report's name of that segment, and a box wide enough for its name
shows it; a range's fill, where it is written, is its report's bytes put into it.

The drawing must be readable: an address of the axis that a leader line runs through has its
backing drawn over the leader, no stroke of a break crosses a range's fill, and every address
at a break is drawn or in the hover text of the break's mark.
Exit status 0 when all holds, else 1.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
SEGMENT = re.compile(r"^ ?\*Segment ([0-9A-F]{3,}) - (.*): Offset \$([0-9A-F]+)  Size \$([0-9A-F]+)$")
DISPOSE = re.compile(r"^\*Dispose ([0-9A-F]{3,}): Offset \$([0-9A-F]+)  End \$([0-9A-F]+)  Size \$[0-9A-F]+$")
UNUSED = re.compile(r"^ \*Unused Space: Offset \$([0-9A-F]+)  Size \$([0-9A-F]+)$")
# The layout's sizes: a thin box is drawn this wide, a box's name needs this room.
MIN_BOX_WIDTH = 2
CHAR_WIDTH = 7
BREAK_WIDTH = 20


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


def address(text):
    return int(text[1:], 16)


class Axis:
    """The x of an address, from the drawing's bar, scale and breaks."""

    def __init__(self, root):
        self.left = int(root.get("data-bar-left"))
        self.per_byte = float(root.get("data-per-byte"))
        self.breaks = []
        for stretch in (root.get("data-breaks") or "").split():
            start, end = stretch.split("-")
            self.breaks.append((address(start), address(end)))

    def x(self, at):
        x = self.left
        done = 0
        for start, end in self.breaks:
            if at <= start:
                break
            x += (start - done) * self.per_byte
            if at < end:
                return round(x + (at - start) / (end - start) * BREAK_WIDTH)
            x += BREAK_WIDTH
            done = end
        return round(x + (at - done) * self.per_byte)

    def broken(self, start, end):
        """True when the bytes reach into a break."""
        return any(start < b_end and b_start < end for b_start, b_end in self.breaks)


def check_drawing(root, groups, items, problems):
    """The boxes' widths against their bytes, and their labels against the report."""
    if root.get("data-per-byte") is None or root.get("data-bar-left") is None:
        problems.append("the drawing does not say its scale (data-per-byte, data-bar-left)")
        return
    axis = Axis(root)
    widths = {}
    for group, item in zip(groups, items):
        kind, index, start, end, title = item
        rect = group.find(SVG + "rect")
        x, width = int(rect.get("x")), int(rect.get("width"))
        size = end - start
        if size == 0:
            continue
        if axis.broken(start, end):
            problems.append("a break inside %s" % title)
            continue
        want = size * axis.per_byte
        if want >= MIN_BOX_WIDTH and abs(width - want) > 1:
            problems.append("%s is %d pixels wide, its bytes %.1f" % (title, width, want))
        if abs(x - axis.x(start)) > 1:
            problems.append("%s at x %d, its address at %d" % (title, x, axis.x(start)))
        if width < MIN_BOX_WIDTH:
            problems.append("%s is only %d pixels wide" % (title, width))
        widths.setdefault(size, []).append((width, title))
    for size, drawn in widths.items():
        if max(w for w, _ in drawn) - min(w for w, _ in drawn) > 1:
            problems.append("boxes of $%X bytes drawn %s wide" % (size, sorted(set(w for w, _ in drawn))))

    # Each range's bytes put into it, from the report's lines after it.
    used = {}
    current = None
    for kind, index, start, end, title in items:
        if kind == "range":
            current = index
            used[current] = (0, end - start)
        elif kind == "floating" and current is not None:
            used[current] = (used[current][0] + end - start, used[current][1])
    for group, item in zip(groups, items):
        kind, index, start, end, title = item
        texts = [(t.get("class"), t.text or "") for t in group.iter(SVG + "text")]
        if kind == "range":
            fill, size = used[index]
            percent = fill * 100 // size if size else 0
            want = "Dispose %03X: %d%% used ($%X of $%X)" % (index, percent, fill, size)
            for role, text in texts:
                if text != want:
                    problems.append("range %03X says %r, the report %r" % (index, text, want))
            continue
        if kind == "unused":
            continue
        match = SEGMENT.match(" *" + title)
        name = match[2] if match else None
        for role, text in texts:
            if text != name:
                problems.append("%s is labelled %r" % (title, text))
        rect = group.find(SVG + "rect")
        room = int(rect.get("width"))
        if name is not None and len(name) * CHAR_WIDTH + 4 <= room and int(rect.get("height")) >= 12:
            if ("label", name) not in texts:
                problems.append("%s has room for its name but does not show it" % title)


FONT_SIZE = 11


def text_box(text):
    """(left, top, right, bottom) of a text as drawn in the labels' fixed-pitch font."""
    x, y = int(text.get("x")), int(text.get("y"))
    width = len(text.text or "") * CHAR_WIDTH
    anchor = text.get("text-anchor", "start")
    left = x if anchor == "start" else x - width if anchor == "end" else x - width // 2
    return left, y - FONT_SIZE + 1, left + width, y + 2


def line_ends(line):
    return tuple(int(line.get(a)) for a in ("x1", "y1", "x2", "y2"))


def crosses(line, box):
    """True when the line passes through the box (sampled along its length)."""
    x1, y1, x2, y2 = line
    left, top, right, bottom = box
    steps = max(abs(x2 - x1), abs(y2 - y1), 1)
    for step in range(steps + 1):
        x = x1 + (x2 - x1) * step / steps
        y = y1 + (y2 - y1) * step / steps
        if left <= x <= right and top < y < bottom:
            return True
    return False


def check_readable(root, problems):
    """Axis addresses clear of leaders, fills clear of breaks, no break address lost."""
    shapes = list(root.iter())
    order = {id(shape): position for position, shape in enumerate(shapes)}
    by_class = {}
    for shape in shapes:
        by_class.setdefault(shape.get("class"), []).append(shape)
    backings = [(order[id(r)], int(r.get("x")), int(r.get("y")), int(r.get("x")) + int(r.get("width")),
                 int(r.get("y")) + int(r.get("height"))) for r in by_class.get("tick-backing", [])]
    for address in by_class.get("tick-label", []):
        box = text_box(address)
        for leader in by_class.get("leader", []):
            if not crosses(line_ends(leader), box):
                continue
            covered = any(at > order[id(leader)] and left <= box[0] and right >= box[2] and
                          top <= box[1] and bottom >= box[3]
                          for at, left, top, right, bottom in backings)
            if not covered:
                problems.append("a leader line runs through the address %s" % address.text)
    for fill in by_class.get("caption", []):
        for stroke in by_class.get("break", []):
            if crosses(line_ends(stroke), text_box(fill)):
                problems.append("a break's stroke crosses %r" % fill.text)
    shown = set(t.text for t in by_class.get("tick-label", []))
    for stroke in by_class.get("break", []):
        title = stroke.find(SVG + "title")
        if title is not None and title.text:
            shown.update(title.text.split("-"))
    end = root.get("data-end")
    for stretch in (root.get("data-breaks") or "").split():
        for at in stretch.split("-"):
            if at not in ("$0", end) and at not in shown:
                problems.append("the break address %s is neither drawn nor on hover" % at)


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
    groups = []
    for group in root.iter(SVG + "g"):
        kind = group.get("data-kind")
        if kind is None or kind == "image":
            continue
        groups.append(group)
        title = group.find(SVG + "title")
        # The report's line first; a range's fill after it.
        line = title.text.split("\n")[0] if title is not None and title.text else None
        boxes.append((kind, int(group.get("data-index")), group.get("data-start"),
                      group.get("data-end"), line))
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
    if not problems:
        check_drawing(root, groups, items, problems)
        check_readable(root, problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
