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
libraries) are not the engine's to order.

  check-layer-links.py [build folder]     the check (exit 1 on an upward link)
  check-layer-links.py --report [folder]  the same lines, exit 0
  check-layer-links.py --pairs [folder]   upward links counted by pair of layers
  check-layer-links.py --write-exceptions [folder]
                                          rewrites Tools/layer-link-exceptions.txt
                                          with the upward links of now (only while
                                          the list shrinks)

Tools/layer-link-exceptions.txt (while it exists) lists the upward links still
allowed, one "<layer> <symbol> <defining layer>" a line (the symbol as the
object files name it); an entry that no longer matches fails too, so the list
only shrinks.
"""
import collections
import concurrent.futures
import importlib.util
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXCEPTIONS = os.path.join(ROOT, "Tools", "layer-link-exceptions.txt")
ADD_LIBRARY = re.compile(r"^\s*add_library\(\s*([A-Za-z0-9_]+)\s+OBJECT\b", re.M)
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
    for name, folder in engine_libraries():
        objects += objects_of(build, name, folder, order, rank)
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
    allowed = set()
    if os.path.exists(EXCEPTIONS):
        for text in open(EXCEPTIONS):
            fields = text.split("#")[0].split()
            if len(fields) == 3:
                allowed.add(tuple(fields))
    found = {(layer, name, definer) for _, layer, name, definer, _ in upward}
    if "--write-exceptions" in flags:
        if os.path.exists(EXCEPTIONS) and len(found) > len(allowed):
            sys.exit("check-layer-links: the exceptions would grow from %d to %d; fix the new links instead"
                     % (len(allowed), len(found)))
        with open(EXCEPTIONS, "w") as out:
            out.write("# Upward links still allowed (Tools/check-layer-links.py): <layer> <symbol> <defining layer>;\n"
                      "# this list only shrinks.\n")
            for entry in sorted(found):
                out.write("%s %s %s\n" % entry)
        return 0
    names = demangle(sorted({name for _, _, name, _, _ in upward} | {name for _, name, _ in allowed}))
    failures = 0
    for path, layer, name, definer, definer_path in sorted(upward):
        if (layer, name, definer) in allowed:
            continue
        failures += 1
        print("%s (%s) uses %s, defined in %s (%s), a layer above" % (
            os.path.relpath(path, build), layer, names.get(name, name), os.path.relpath(definer_path, build), definer))
    for layer, name, definer in sorted(allowed - found):
        failures += 1
        print("the exception for %s using %s of %s no longer applies" % (layer, names.get(name, name), definer))
    print("check-layer-links: %d objects, %d upward links allowed by exceptions, %d failures"
          % (len(objects), len(found & allowed), failures), file=sys.stderr)
    return 1 if failures and "--report" not in flags else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
