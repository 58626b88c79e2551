#!/usr/bin/env python3
"""Checks that the engine's includes point one way between its folders.

Every '#include "engine/..."' in a file under src/engine is checked against the table below:
the folder of the including file may include only the folders it lists. A file in a folder the
table does not know fails too, so that a new folder gets its place in the table first.

Usage: include_direction_test.py <path of src/engine>
"""

import os
import re
import sys

# Which folders each folder of the engine may include ("" is the shared base, src/engine/
# itself). ARCHITECTURE.md describes the same directions.
ALLOWED = {
    "": {""},
    "script": {"", "script"},
    "text": {"", "script", "text"},
    "inject": {"", "script", "text", "inject"},
    "placement": {"", "script", "text", "inject", "placement"},
    "patch": {"", "patch"},
    "batch": {"", "script", "text", "inject", "placement", "patch", "batch"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]engine/([^">]+)[">]')
SOURCES = (".h", ".cc", ".h.in")


def folder_name(folder):
    return "the base" if folder == "" else folder + "/"


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    root = os.path.normpath(sys.argv[1])
    failures = []
    files = 0
    includes = 0
    for directory, _, names in sorted(os.walk(root)):
        folder = os.path.relpath(directory, root).replace(os.sep, "/")
        folder = "" if folder == "." else folder
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(directory, name)
            shown = os.path.relpath(path, os.path.dirname(os.path.dirname(root)))
            if folder not in ALLOWED:
                failures.append(f"{shown}: in {folder_name(folder)}, a folder the table of "
                                "directions does not know")
                continue
            files += 1
            with open(path, encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    includes += 1
                    target = match.group(1)
                    target_folder = os.path.dirname(target)
                    if target_folder not in ALLOWED[folder]:
                        allowed = ", ".join(folder_name(f) for f in sorted(ALLOWED[folder]))
                        failures.append(f"{shown}:{number}: {folder_name(folder)} includes "
                                        f"engine/{target} ({folder_name(target_folder)}); it may "
                                        f"include only {allowed}")
    for failure in failures:
        print("FAIL " + failure)
    if failures:
        return 1
    print(f"OK: {includes} includes in {files} files point the allowed way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
