#!/usr/bin/env python3
"""The layer check of the built objects: what each engine library links to.

Tools/check-layers.py reads the include lines; a function can still be
declared in a lower layer's header and defined in a higher one, so that the
lower library only links with the higher one present. This check reads the
object files of a build folder instead. Every object of an engine library
(the OBJECT libraries of Runtime/ and Platform/Linux/) belongs to the layer of
its source file (Runtime/README.md's order, as check-layers.py places files;
a batch of files takes the highest layer among them). A symbol an object uses
must be defined in its own layer or one below it; a symbol that only a higher
layer defines is an upward link, and the check names the two objects and the
symbol. Symbols no engine object defines (the system's and the kits'
libraries) are not the engine's to order. What a library requires
(`vezod_part_requires` in the CMake files, the parts a test binary of it
links) must be of its own layer or below, a library's layer being the highest
of its objects'.

  check-layer-links.py [build folder]     the check (exit 1 on an upward link)
  check-layer-links.py --report [folder]  the same lines, exit 0
  check-layer-links.py --pairs [folder]   upward links counted by pair of layers
"""
import collections
import concurrent.futures
import importlib.util
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ADD_LIBRARY = re.compile(r"^\s*add_library\(\s*([A-Za-z0-9_]+)\s+OBJECT\b", re.M)
PART_REQUIRES = re.compile(r"vezod_part_requires\(([^)]*)\)")
BATCH_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
DEFINED = set("TWVDBRGSuiC")

found = importlib.util.spec_from_file_location("check_layers", os.path.join(ROOT, "Tools", "check-layers.py"))
layers = importlib.util.module_from_spec(found)
found.loader.exec_module(layers)


def engine_libraries():
    """(name, source folder relative to the root) of every engine OBJECT library."""
    found = []
    for top in ("Runtime", os.path.join("Platform", "Linux")):
        for base, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs.sort()
            if "CMakeLists.txt" not in files:
                continue
            text = open(os.path.join(base, "CMakeLists.txt")).read()
            for match in ADD_LIBRARY.finditer(text):
                found.append((match.group(1), os.path.relpath(base, ROOT)))
    return found


def part_requirements():
    """(file, part, required part) of every vezod_part_requires of the engine's CMake files."""
    found = []
    for top in ("Runtime", os.path.join("Platform", "Linux")):
        for base, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs.sort()
            for file in sorted(files):
                if file != "CMakeLists.txt" and not file.endswith(".cmake"):
                    continue
                path = os.path.join(base, file)
                text = re.sub(r"#[^\n]*", "", open(path).read())
                for match in PART_REQUIRES.finditer(text):
                    words = match.group(1).split()
                    found += [(os.path.relpath(path, ROOT), words[0], other) for other in words[1:]]
    return found


def layer_of_source(path, order):
    """The layer of a source file given relative to the root, or None."""
    return layers.folder_of(path.replace(os.sep, "/"), order)


def objects_of(build, name, folder, order, rank):
    """(object path, layer) of each object file of one library."""
    directory = os.path.join(build, folder, "CMakeFiles", name + ".dir")
    library_layer = layer_of_source(folder + "/x", order)
    out = []
    for base, dirs, files in os.walk(directory):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(".o"):
                continue
            object_path = os.path.join(base, file)
            relative = os.path.relpath(object_path, directory)[:-2]
            source = os.path.normpath(os.path.join(folder, relative))
            layer = None
            if os.path.exists(os.path.join(ROOT, source)):
                layer = layer_of_source(source, order)
            else:
                layer = batch_layer(build, relative, folder, order, rank)
            out.append((object_path, layer or library_layer))
    return out


def batch_layer(build, relative, folder, order, rank):
    """The highest layer among the files a generated batch source includes."""
    candidates = [os.path.join(build, folder, relative)]
    # Sources outside the library's folder keep their path below the object folder with ".." as "__".
    candidates.append(os.path.join(build, folder, relative.replace("__", "..")))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if not os.path.isfile(candidate):
            continue
        best = None
        for included in BATCH_INCLUDE.findall(open(candidate, errors="replace").read()):
            if not included.endswith((".cpp", ".cc", ".c")):
                continue  # a generated source including headers: the library's own
            path = os.path.relpath(included, ROOT) if os.path.isabs(included) else included
            layer = layer_of_source(path, order)
            if layer is not None and (best is None or rank[layer] > rank[best]):
                best = layer
        return best
    return None


def symbols(object_path):
    """(defined, undefined) global symbol names of one object file."""
    listing = subprocess.run(["nm", "-P", "-g", object_path], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            undefined.add(name)
        elif kind in DEFINED:
            defined.add(name)
    return defined, undefined


def demangle(names):
    if not names:
        return {}
    result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, result))


def main(argv):
    flags = [a for a in argv if a.startswith("--")]
    rest = [a for a in argv if not a.startswith("--")]
    build = os.path.abspath(rest[0] if rest else os.path.join(ROOT, "build"))
    order = layers.readme_order()
    rank = {entry: i for i, entry in enumerate(order)}
    objects = []
    library_layer = {}
    for name, folder in engine_libraries():
        own = objects_of(build, name, folder, order, rank)
        objects += own
        if own:
            library_layer[name] = max((layer for _, layer in own), key=lambda layer: rank[layer])
    if not objects:
        sys.exit("check-layer-links: no engine objects under %s (build it first)" % build)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        tables = list(pool.map(lambda entry: symbols(entry[0]), objects))
    lowest = {}
    where = {}
    for (path, layer), (defined, _) in zip(objects, tables):
        for name in defined:
            if name not in lowest or rank[layer] < rank[lowest[name]]:
                lowest[name] = layer
                where[name] = path
    upward = []
    for (path, layer), (_, undefined) in zip(objects, tables):
        for name in undefined:
            definer = lowest.get(name)
            if definer is not None and rank[definer] > rank[layer]:
                upward.append((path, layer, name, definer, where[name]))
    if "--pairs" in flags:
        pairs = collections.Counter((layer, definer) for _, layer, _, definer, _ in upward)
        for (a, b), count in sorted(pairs.items(), key=lambda item: (rank[item[0][0]], rank[item[0][1]])):
            print("%5d %s -> %s" % (count, a, b))
        print("%d pairs, %d upward links" % (len(pairs), len(upward)))
        return 0
    names = demangle(sorted({name for _, _, name, _, _ in upward}))
    for path, layer, name, definer, definer_path in sorted(upward):
        print("%s (%s) uses %s, defined in %s (%s), a layer above" % (
            os.path.relpath(path, build), layer, names.get(name, name), os.path.relpath(definer_path, build), definer))
    failures = len(upward)
    for path, part, other in part_requirements():
        if part in library_layer and other in library_layer and rank[library_layer[other]] > rank[library_layer[part]]:
            failures += 1
            print("%s: %s (%s) requires %s (%s), a layer above" % (path, part, library_layer[part], other, library_layer[other]))
    print("check-layer-links: %d objects, %d failures" % (len(objects), failures), file=sys.stderr)
    return 1 if failures and "--report" not in flags else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
