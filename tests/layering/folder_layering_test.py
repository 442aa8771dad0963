#!/usr/bin/env python3
"""Each folder of the product includes only the folders below it: the front ends reach the readers
through input/ alone, and the two readers over the engine (mail/, msg/) do not know each other."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")

# The folders each folder may include from, besides its own.
ALLOWED = {
    "codepages": set(),
    "engine": {"codepages"},
    "rtf": {"codepages"},
    "msg": {"engine"},
    "mail": {"engine"},
    "input": {"engine", "mail", "msg"},
    "messageview": {"engine", "rtf", "codepages"},
    "cli": {"engine", "input"},
    "app": {"engine", "input", "messageview", "rtf", "codepages"},
}
# And the libraries each folder's CMake target may link, of ours.
LINKED = {"mail": {"tarnwick_engine"}, "msg": {"tarnwick_engine"}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(folder):
    for top, _, names in os.walk(os.path.join(ROOT, folder)):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.join(top, name)


def owners():
    """Header name (as included: its base name, or its path below the folder) -> folder."""
    found = {}
    for folder in ALLOWED:
        base = os.path.join(ROOT, folder)
        for path in sources(folder):
            if path.endswith(".h"):
                for key in (os.path.basename(path), os.path.relpath(path, base)):
                    found.setdefault(key, set()).add(folder)
    return found


def problems():
    found = owners()
    for folder, allowed in ALLOWED.items():
        for path in sources(folder):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                homes = found.get(header, set()) | found.get(os.path.basename(header), set())
                if folder in homes or not homes:
                    continue  # its own, or generated (ui_*.h) or a system header
                if not homes & allowed:
                    yield f"{os.path.relpath(path, ROOT)} includes {header} of {', '.join(sorted(homes))}"
    for folder, allowed in LINKED.items():
        with open(os.path.join(ROOT, folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for call in re.findall(r"target_link_libraries\(([^)]*)\)", text):
            for library in re.findall(r"\btarnwick_\w+", call):
                if library not in allowed and library != "tarnwick_warnings" and library != f"tarnwick_{folder}":
                    yield f"{folder}/CMakeLists.txt links {library}"


def main():
    found = list(problems())
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
