#!/usr/bin/env python3
"""The layer check of Runtime/ and Platform/Linux/.

Each #include "Runtime/<Folder>/..." or "Platform/Linux/<Area>/..." line is an
arrow from the folder of the including file to the folder it names. Runtime/
README.md declares the order of the folders between "<!-- layers -->" and
"<!-- /layers -->", one a line ("- Folder: what it holds"), lowest first; a
name without a slash is a folder of Runtime/, a longer name (Platform/Linux/
SystemInfo) wins over a shorter one (Platform/Linux). A file may include its
own folder and the folders listed before it; any other line fails the check,
named by file and line, as does a folder the order leaves out.

  check-layers.py                   the check (exit 1 on a failure)
  check-layers.py --report          the same lines and counts, exit 0
  check-layers.py --order A,B,...   the check against this order
  check-layers.py --matrix          include lines of every ordered pair of layers
  check-layers.py --knots           the layers that include one another in a circle
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]((?:Runtime|Platform)/[^">]+)[">]')
SOURCES = (".h", ".hpp", ".inl", ".inc", ".cpp", ".cc", ".y", ".l")


def scan():
    """Every (file, line number, included path) under Runtime/ and Platform/."""
    found = []
    for top in ("Runtime", "Platform"):
        for base, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(base, name), ROOT)
                with open(os.path.join(ROOT, path), errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if match:
                            found.append((path, number, match.group(1)))
    return found


def folder_of(path, entries):
    """The longest entry of the order that holds the path (None: no entry)."""
    best = None
    for entry in entries:
        prefix = (entry if "/" in entry else "Runtime/" + entry) + "/"
        if path.startswith(prefix) and (best is None or len(entry) > len(best)):
            best = entry
    return best


def natural_folder(path):
    parts = path.split("/")
    return "/".join(parts[:3]) if parts[0] == "Platform" else parts[1]


def readme_order():
    text = open(os.path.join(ROOT, "Runtime", "README.md")).read()
    block = re.search(r"<!-- layers -->(.*?)<!-- /layers -->", text, re.S)
    if not block:
        sys.exit("check-layers: Runtime/README.md has no <!-- layers --> list")
    return [m.group(1).strip("` ") for m in re.finditer(r"^\s*[-*]\s*([^:]+):", block.group(1), re.M)]


def knots(arrows):
    graph = collections.defaultdict(set)
    for a, b in arrows:
        graph[a].add(b)
    nodes = sorted(set(graph) | {b for targets in graph.values() for b in targets})
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                out.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in nodes:
        if v not in index:
            visit(v)
    return out


def main(argv):
    lines = scan()
    if "--matrix" in argv or "--knots" in argv:
        # Between layers: the areas of one layer (the shell's, above the
        # system-information area) count as one.
        order = readme_order()
        arrows = collections.Counter()
        for path, _, included in lines:
            a = folder_of(path, order) or natural_folder(path)
            b = folder_of(included, order) or natural_folder(included)
            if a != b:
                arrows[(a, b)] += 1
        if "--knots" in argv:
            for component in knots(arrows):
                print("%d: %s" % (len(component), " ".join(component)))
        else:
            for (a, b), count in sorted(arrows.items()):
                print("%5d %s -> %s" % (count, a, b))
            print("%d pairs, %d lines" % (len(arrows), sum(arrows.values())))
        return 0
    order = argv[argv.index("--order") + 1].split(",") if "--order" in argv else readme_order()
    rank = {entry: i for i, entry in enumerate(order)}
    failures, unplaced = [], set()
    for path, number, included in lines:
        a, b = folder_of(path, order), folder_of(included, order)
        if a is None:
            unplaced.add(natural_folder(path))
            continue
        if b is None or rank[b] <= rank[a]:
            continue
        failures.append("%s:%d: includes %s, of %s, a layer above %s" % (path, number, included, b, a))
    failures += ["%s: a folder the order of layers in Runtime/README.md leaves out" % f for f in sorted(unplaced)]
    for failure in failures:
        print(failure)
    print("check-layers: %d include lines, %d failures" % (len(lines), len(failures)), file=sys.stderr)
    return 1 if failures and "--report" not in argv else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
