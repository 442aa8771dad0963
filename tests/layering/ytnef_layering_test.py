#!/usr/bin/env python3
"""libytnef's header stays with the files that call it. Usage: ytnef_layering_test.py SOURCE_ROOT

- Only engine/libytnef.h includes libytnef's own header.
- No file of the folders that know the engine only by its libytnef-free headers (CLEAN) reaches
  engine/libytnef.h, directly or through the headers it includes.
- A file of msg/ reaches it only when it, or its own header, includes it: the files that call libytnef
  say so.

Quoted includes are followed through the source tree, by the includer's folder and then by file name
(the include folders); generated headers are not in the tree and are passed over.
"""
import os
import re
import sys

WRAPPER = "engine/libytnef.h"
CLEAN = ["app", "cli", "codepages", "input", "mail", "messageview", "rtf"]
READERS = ["msg"]
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>|(\w+))', re.M)


def main(root):
    files = []
    for folder in ["engine"] + READERS + CLEAN:
        for base, _, names in os.walk(os.path.join(root, folder)):
            files += [os.path.relpath(os.path.join(base, n), root) for n in names if n.endswith((".h", ".cpp"))]
    by_name = {os.path.basename(f): f for f in files if f.endswith(".h")}
    found = {}
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8") as text:
            found[f] = INCLUDE.findall(text.read())

    def resolve(includer, name):
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
        return beside if beside in found else by_name.get(os.path.basename(name))

    direct = {f: [resolve(f, quoted) for quoted, _, _ in found[f] if quoted] for f in files}

    def chain_to_wrapper(start):
        came_from, queue = {start: None}, [start]
        while queue:
            current = queue.pop(0)
            for header in direct.get(current, []):
                if header and header not in came_from:
                    came_from[header] = current
                    queue.append(header)
        chain, at = [], WRAPPER if WRAPPER in came_from else None
        while at:
            chain.insert(0, at)
            at = came_from[at]
        return " -> ".join(chain)

    failures, checked = [], 0
    for f in files:
        if f != WRAPPER and any(os.path.basename(q or a) == "ytnef.h" or m == "TARNWICK_YTNEF_HEADER"
                                for q, a, m in found[f]):
            failures.append(f"{f} includes libytnef's header itself; only {WRAPPER} may")
        folder = f.split("/")[0]
        if folder not in CLEAN + READERS:
            continue
        checked += 1
        chain = chain_to_wrapper(f)
        own_header = os.path.splitext(f)[0] + ".h"
        if chain and not (folder in READERS and WRAPPER in direct[f] + direct.get(own_header, [])):
            failures.append(f"{f} reaches libytnef: {chain}")

    if checked == 0:
        failures.append(f"no files to check under {root}")
    print("\n".join(failures + [f"{checked} files of {', '.join(CLEAN + READERS)} checked"]))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
