#!/usr/bin/env python3
"""Checks the binding generator's outputs against what the build expects of them.

usage: check_generator_outputs.py <generate_bindings.py> <Tables folder>

On a copy of the tables in a scratch folder:
- the files the generator writes are exactly those --list-outputs names (the
  configure step declares those as the generator's outputs: one written but not
  listed is never a dependency, so its includers miss an edit; one listed but
  not written makes every build run the generator again);
- an edit of one built row of one table rewrites only that exporter's C# and
  its own prototype header, so the build recompiles only that exporter's files;
- a table that names its own folder gets its header there, and a folder that is
  not a plain path is refused.
Exits 1 with a message on the first failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    sys.exit("check_generator_outputs: " + message)


def run(generator, tables, root, *extra):
    done = subprocess.run([sys.executable, generator, "--tables", tables, "--output-root", root] + list(extra),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    return done.returncode, done.stdout, done.stderr


def snapshot(root):
    files = {}
    for base, _, names in os.walk(root):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = (os.stat(path).st_mtime_ns, f.read())
    return files


def edit_first_built_parameter(path):
    """Renames the first parameter of the first built row that has one."""
    lines = open(path, encoding="utf-8").read().split("\n")
    for index, line in enumerate(lines):
        fields = line.split("\t")
        if line.startswith("#") or len(fields) != 9 or fields[8] != "built" or fields[6] in ("-", "?", ""):
            continue
        name, _, rest = fields[6].partition(":")
        fields[6] = "renamed" + name[:1].upper() + name[1:] + ":" + rest
        lines[index] = "\t".join(fields)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        return
    fail("%s has no built row with a parameter" % path)


def main(argv):
    if len(argv) != 3:
        fail("usage: check_generator_outputs.py <generate_bindings.py> <Tables folder>")
    generator, source_tables = argv[1], argv[2]
    scratch = tempfile.mkdtemp(prefix="binding-outputs-")
    try:
        tables = os.path.join(scratch, "Tables")
        shutil.copytree(source_tables, tables)
        root = os.path.join(scratch, "build")
        code, listing, errors = run(generator, tables, root, "--list-outputs")
        if code != 0:
            fail("--list-outputs failed: " + errors)
        listed = {}
        for line in listing.splitlines():
            kind, _, rest = line.partition(" ")
            path = rest.split(" ")[-1]
            if kind not in ("header", "native") or not os.path.isabs(path) or not path.startswith(root + os.sep):
                fail("unexpected listing line '%s'" % line)
            listed[os.path.relpath(path, root)] = kind
        if not any(kind == "header" for kind in listed.values()) or not any(kind == "native" for kind in listed.values()):
            fail("the listing names no header or no library table")
        code, _, errors = run(generator, tables, root)
        if code != 0:
            fail("generation failed: " + errors)
        written = snapshot(root)
        bindings = os.path.join("Runtime", "Bindings", "Generated")
        # The C#, the core tables and the manifest are declared by the build itself.
        made = {p for p in written if not p.startswith(os.path.join(bindings, "Cs") + os.sep)
                and not p.startswith(os.path.join(bindings, "Native") + os.sep)
                and p != os.path.join(bindings, "BindingsManifest.txt")}
        if made != set(listed):
            fail("written but not listed: %s; listed but not written: %s"
                 % (sorted(made - set(listed)) or "none", sorted(set(listed) - made) or "none"))
        for path in listed:
            if os.sep + "Generated" + os.sep not in path or not path.startswith("Runtime" + os.sep):
                fail("%s is not in a folder's Generated folder" % path)

        # One table's edit: the header of the exporter whose natives live in a
        # module (its header is not in Bindings) and its C#, nothing else.
        exporter = "ExportDynamicsBindings"
        header = os.path.join("Runtime", "Physics3D", "Generated", exporter + ".h")
        if header not in listed:
            fail("%s is not among the outputs" % header)
        edit_first_built_parameter(os.path.join(tables, exporter + ".tsv"))
        code, _, errors = run(generator, tables, root)
        if code != 0:
            fail("generation after the edit failed: " + errors)
        after = snapshot(root)
        changed = sorted(p for p in after if p not in written or after[p] != written[p])
        expected = sorted([header, os.path.join(bindings, "Cs", exporter + ".cs")])
        if changed != expected:
            shown = changed[:6] + (["... %d files in all" % len(changed)] if len(changed) > 6 else [])
            fail("an edit of %s.tsv rewrote %s, expected %s" % (exporter, shown, expected))
        if "renamed" not in after[header][1].decode("utf-8"):
            fail("%s does not carry the edited prototype" % header)

        # The folder directive: a core-registered exporter whose natives live
        # in a module's folder, and a folder that is not a plain path.
        table = os.path.join(tables, "ExportLODBindings.tsv")
        text = open(table, encoding="utf-8").read()
        for folder, good in (("Renderers", True), ("../Renderers", False), ("Renderers/LOD", True)):
            with open(table, "w", encoding="utf-8") as f:
                f.write("#! folder\t%s\n" % folder + text)
            code, listing, errors = run(generator, tables, root, "--list-outputs")
            wanted = os.path.join(root, "Runtime", folder, "Generated", "ExportLODBindings.h")
            if good and (code != 0 or "header " + wanted not in listing.splitlines()):
                fail("folder '%s': the LOD header is not listed at %s (%s)" % (folder, wanted, errors))
            if not good and (code == 0 or "folder '%s'" % folder not in errors):
                fail("folder '%s' was not refused" % folder)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("check_generator_outputs: the outputs match the listing; one table's edit rewrites its exporter's files only")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
