#!/usr/bin/env python3
"""The C# compiler's cache (Tools/managed-cache.py) with the real mcs:

    managed-cache-test.py <managed-cache.py> <mcs> <mcs.exe>

Each test has a cache folder of its own and a compiler wrapper that counts the
compiles it runs, so a hit is told from a miss by the count, and every output is
compared with what mcs writes without the cache."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

SCRIPT, MCS, MCS_EXE = sys.argv[1:4]
del sys.argv[1:4]

LIBRARY = """namespace Lib { public static class Numbers { public static int Seven() { return 7; } } }
"""
PROGRAM = """namespace Game {
  public class Probe {
    int unused;
    public int Value() { return Lib.Numbers.Seven() + 1; }
  }
}
"""


class ManagedCacheTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="managed-cache-test.")
        self.cache = os.path.join(self.root, "cache")
        self.count = os.path.join(self.root, "compiles")
        self.compiler = os.path.join(self.root, "mcs-counting")
        with open(self.compiler, "w") as stream:
            stream.write('#!/bin/sh\necho x >> "%s"\nexec "%s" "$@"\n' % (self.count, MCS))
        os.chmod(self.compiler, 0o755)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def write(self, path, text):
        path = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as stream:
            stream.write(text)
        return path

    def compiles(self):
        try:
            with open(self.count) as stream:
                return len(stream.readlines())
        except FileNotFoundError:
            return 0

    def compile(self, output, sources, extra=(), references=(), cache=True, checkout=None, **environment):
        checkout = checkout or self.root
        env = dict(os.environ, VEZOD_MANAGED_CACHE_DIR=self.cache, VEZOD_MANAGED_CACHE="1" if cache else "0")
        env.update(environment)
        arguments = ["-nologo", "-target:library", "-debug", "-noconfig", "-r:System.dll"]
        arguments += list(extra) + ["-r:" + path for path in references]
        command = [sys.executable, "-E", "-S", SCRIPT, "--source-root", checkout,
                   "--build-root", os.path.join(checkout, "build"), "--compiler-file", MCS_EXE,
                   "--compiler-version", "test", "--output", output, "--output", output + ".mdb",
                   "--", self.compiler] + arguments + ["-out:" + output] + list(sources)
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                              universal_newlines=True)

    def read(self, path):
        with open(path, "rb") as stream:
            return stream.read()

    def entries(self):
        found = []
        for folder, _, names in os.walk(self.cache):
            found += [os.path.join(folder, name) for name in names if not name.startswith(".")]
        return sorted(found)

    def library(self, text=LIBRARY, name="a"):
        source = self.write("src/Lib.cs", text)
        output = os.path.join(self.root, "build", name, "Lib.dll")
        result = self.compile(output, [source])
        self.assertEqual(result.returncode, 0, result.stdout)
        return output

    def test_a_hit_writes_what_mcs_writes_and_keeps_its_warnings(self):
        library = self.library()
        program = self.write("src/Probe.cs", PROGRAM)
        first = self.compile(os.path.join(self.root, "build/a/Probe.dll"), [program], references=[library])
        self.assertEqual(first.returncode, 0, first.stdout)
        self.assertIn("warning CS0169", first.stdout)
        before = self.compiles()
        # Another build folder of the same checkout.
        hit_output = os.path.join(self.root, "build/b/Probe.dll")
        hit = self.compile(hit_output, [program], references=[library])
        self.assertEqual(hit.returncode, 0, hit.stdout)
        self.assertEqual(self.compiles(), before, "the second compile ran mcs")
        self.assertEqual(hit.stdout, first.stdout)
        fresh_output = os.path.join(self.root, "build/c/Probe.dll")
        self.assertEqual(self.compile(fresh_output, [program], references=[library], cache=False).returncode, 0)
        self.assertEqual(self.compiles(), before + 1)
        for suffix in ("", ".mdb"):
            self.assertEqual(self.read(hit_output + suffix), self.read(fresh_output + suffix), suffix)

    def test_each_input_that_changes_the_output_misses(self):
        library = self.library()
        program = self.write("src/Probe.cs", PROGRAM)
        output = os.path.join(self.root, "build/a/Probe.dll")
        self.assertEqual(self.compile(output, [program], references=[library]).returncode, 0)
        changes = [
            ("a changed source", lambda: self.write("src/Probe.cs", PROGRAM.replace("+ 1", "+ 2")), ()),
            ("a changed reference", lambda: self.library(LIBRARY.replace("7", "8")), ()),
            ("a changed argument", lambda: None, ("-define:EXTRA",)),
            ("a changed runtime option", lambda: None, ()),
        ]
        for name, change, extra in changes:
            with self.subTest(name):
                change()
                environment = {"MONO_OPTIONS": "--debug"} if "runtime" in name else {}
                before = self.compiles()
                result = self.compile(output, [program], extra=extra, references=[library], **environment)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertEqual(self.compiles(), before + 1, "no compile after " + name)

    def test_a_damaged_entry_is_a_miss_and_is_replaced(self):
        source = self.write("src/Lib.cs", LIBRARY)
        output = os.path.join(self.root, "build/Lib.dll")
        self.assertEqual(self.compile(output, [source]).returncode, 0)
        expected = self.read(output), self.read(output + ".mdb")
        (entry,) = self.entries()
        whole = self.read(entry)
        damages = [("truncated", whole[:len(whole) // 2]), ("empty", b""),
                   ("a flipped byte", whole[:-40] + bytes([whole[-40] ^ 1]) + whole[-39:]),
                   ("a torn header", whole[:30])]
        for name, damaged in damages:
            with self.subTest(name):
                with open(entry, "wb") as stream:
                    stream.write(damaged)
                before = self.compiles()
                self.assertEqual(self.compile(output, [source]).returncode, 0)
                self.assertEqual(self.compiles(), before + 1)
                self.assertEqual((self.read(output), self.read(output + ".mdb")), expected)
                self.assertEqual(self.read(entry), whole, "the entry was not replaced")

    def test_a_failing_compile_shows_its_error_and_leaves_no_entry_nor_output(self):
        source = self.write("src/Broken.cs", "namespace Game { class Broken { int Value() { return missing; } } }\n")
        output = os.path.join(self.root, "build/Broken.dll")
        self.write("build/Broken.dll", "an output of an earlier compile")
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                result = self.compile(output, [source])
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("error CS0103", result.stdout)
                self.assertIn(source, result.stdout)
                self.assertEqual(self.entries(), [])
                self.assertFalse(os.path.exists(output))
        self.assertEqual(self.compiles(), 2)

    def test_checkouts_share_entries_with_their_own_paths_in_the_symbols(self):
        # Two checkouts whose paths have one length, and a third of another
        # length; each has a source in the checkout and a generated one in its
        # build folder, both recorded with absolute paths, and a mapped one.
        checkouts = ["cloneA", "cloneB", "clone-longer"]
        for checkout in checkouts:
            self.write(checkout + "/Assets/Scripts/Lib.cs", LIBRARY)
            self.write(checkout + "/Scripts/Probe.cs", PROGRAM.replace("Lib.Numbers.Seven()", "Gen.Seven()"))
            self.write(checkout + "/build/Generated/Gen.cs", "class Gen { public static int Seven() { return 7; } }\n")
        runs = {"mapped": [], "unmapped": []}
        for checkout in checkouts:
            root = os.path.join(self.root, checkout)
            library = os.path.join(root, "build/Mapped/Lib.dll")
            program = os.path.join(root, "build/Unmapped/Probe.dll")
            sources = [os.path.join(root, "Scripts/Probe.cs"), os.path.join(root, "build/Generated/Gen.cs")]
            for kind, output, arguments, extra in (
                    ("mapped", library, [os.path.join(root, "Assets/Scripts/Lib.cs")],
                     ["-pathmap:%s/Assets=Assets" % root]),
                    ("unmapped", program, sources, [])):
                before = self.compiles()
                result = self.compile(output, arguments, extra=extra, checkout=root)
                self.assertEqual(result.returncode, 0, result.stdout)
                if kind == "unmapped":
                    # The replayed warning names this checkout's file.
                    self.assertIn(sources[0] + "(", result.stdout)
                runs[kind].append(self.compiles() - before)
                if runs[kind][-1] == 0:
                    # A hit from another checkout: what mcs writes here.
                    fresh = os.path.join(root, "fresh", kind, os.path.basename(output))
                    self.compile(fresh, arguments, extra=extra, checkout=root, cache=False)
                    for suffix in ("", ".mdb"):
                        self.assertEqual(self.read(output + suffix), self.read(fresh + suffix),
                                         (checkout, kind, suffix))
                    self.assertIn(os.path.join(root, "").encode() if kind == "unmapped" else b"Assets/Scripts/Lib.cs",
                                  self.read(output + ".mdb"))
        self.assertEqual(runs["mapped"], [1, 0, 0])
        self.assertEqual(runs["unmapped"], [1, 0, 1])

    def test_an_assembly_that_holds_its_checkout_path_is_not_stored(self):
        source = self.write("src/Where.cs", 'class Where { public const string Folder = "%s/src"; }\n' % self.root)
        output = os.path.join(self.root, "build/Where.dll")
        for attempt in range(2):
            self.assertEqual(self.compile(output, [source]).returncode, 0)
        self.assertEqual(self.compiles(), 2)
        self.assertEqual(self.entries(), [])

    def test_the_size_bound_drops_the_entries_used_longest_ago(self):
        outputs = []
        for index in range(3):
            source = self.write("src/Lib%d.cs" % index, LIBRARY.replace("Lib", "Lib%d" % index))
            output = os.path.join(self.root, "build/Lib%d.dll" % index)
            known = set(self.entries())
            self.assertEqual(self.compile(output, [source]).returncode, 0)
            outputs.append((output, source))
            (entry,) = set(self.entries()) - known
            os.utime(entry, (1000 + index, 1000 + index))
        sizes = [os.path.getsize(entry) for entry in self.entries()]
        self.assertEqual(len(sizes), 3)
        source = self.write("src/Lib3.cs", LIBRARY.replace("Lib", "Lib3"))
        # Room for two of them: the oldest two go when the fourth is stored.
        bound = str(max(sizes) * 2 + max(sizes) // 2)
        self.assertEqual(self.compile(os.path.join(self.root, "build/Lib3.dll"), [source],
                                      VEZOD_MANAGED_CACHE_MAXSIZE=bound).returncode, 0)
        self.assertEqual(len(self.entries()), 2)
        before = self.compiles()
        self.compile(outputs[2][0], [outputs[2][1]])
        self.assertEqual(self.compiles(), before, "the newest entry went")
        self.compile(outputs[0][0], [outputs[0][1]])
        self.assertEqual(self.compiles(), before + 1, "the oldest entry stayed")

    def test_builds_at_once_leave_one_sound_entry(self):
        source = self.write("src/Lib.cs", LIBRARY)
        results = {}

        def build(folder):
            results[folder] = self.compile(os.path.join(self.root, folder, "Lib.dll"), [source])

        threads = [threading.Thread(target=build, args=("build%d" % index,)) for index in range(3)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual([result.returncode for result in results.values()], [0, 0, 0])
        self.assertEqual(len(self.entries()), 1)
        outputs = {self.read(os.path.join(self.root, "build%d" % index, "Lib.dll.mdb")) for index in range(3)}
        self.assertEqual(len(outputs), 1)
        before = self.compiles()
        self.assertEqual(self.compile(os.path.join(self.root, "build3/Lib.dll"), [source]).returncode, 0)
        self.assertEqual(self.compiles(), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
