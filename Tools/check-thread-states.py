#!/usr/bin/env python3
"""Finds the managed runtime's functions that the engine calls and that expect
the calling thread in the running state without switching to it themselves.

The engine runs its native code in the runtime's GC-safe state. A runtime
function called from there must either switch to the running state itself
(the runtime's public entry points mostly do) or be on the list of functions
our layer wraps (External/MonoVezod/RunningStateFunctions.txt): otherwise it
may take one of the runtime's cooperative locks in the wrong state, which
aborts the process on contention ("Cannot transition thread ... from
STATE_BLOCKING with DO_BLOCKING").

For every runtime function the given binaries import, the runtime's own code
is followed (with its debug symbols, through gdb) until a switch to the
running state; a path that reaches a switch to the GC-safe state first (as a
contended lock or an allocation does) marks the function. A marked function
that is not on the list fails the check.

usage: check-thread-states.py [--cache FILE] LIST BINARY...
(the runtime library is the one the first binary loads)

The walk through gdb takes most of the time and depends only on the runtime
library, gdb and this script, none of which change between test runs: with
--cache, the functions' callees are kept in FILE under the library's build ID
and gdb runs only for functions the file lacks.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

MAX_DEPTH = 7
# Names whose call switches to the running state: the walk stops there.
RUNNING_ENTRY = re.compile(r"gc_unsafe|abort_blocking")
# Names whose call switches to the GC-safe state (from the running one only).
SAFE_ENTRY = re.compile(r"enter_gc_safe")
# Imports that need no switch: the runtime's start (no thread is registered
# yet) and the state switches themselves.
EXEMPT = re.compile(r"^(mono_jit_init_version|mono_threads_(enter|exit)_gc_(un)?safe_region)$")


def imported_runtime_functions(binaries):
    names = set()
    for binary in binaries:
        out = subprocess.run(["nm", "-D", "--undefined-only", binary], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            symbol = line.split()[-1].split("@")[0]
            if symbol.startswith("mono_"):
                names.add(symbol)
    return names


class Disassembler:
    def __init__(self, runtime):
        self.runtime = runtime
        self.callees = {}
        self.disassembled = False

    def load(self, names):
        names = [n for n in names if n not in self.callees]
        if not names:
            return
        if not self.disassembled:
            # Only here: a run answered wholly from the cache needs no symbols.
            if not has_debug_symbols(self.runtime):
                raise MissingSymbols()
            self.disassembled = True
        script = "set pagination off\n" + "".join("echo ===%s\\n\ndisassemble '%s'\n" % (n, n) for n in names)
        out, error = self._run(script)
        if error is not None:
            # gdb ends a command file at its first error: the functions after
            # it would go unread and seem to call nothing.
            raise WalkFailed(error)
        parts = re.split(r"===(\S+)\n", out)
        for i in range(1, len(parts), 2):
            # "<name-offset>" is the cold part of a function split by the
            # compiler (gdb disassembles it with the function): the name alone.
            calls = set(re.findall(r"(?:call|jmp)\s+0x[0-9a-f]+\s+<([^>+@-]+)", parts[i + 1]))
            calls.discard(parts[i])
            self.callees[parts[i]] = calls
        for name in names:
            self.callees.setdefault(name, set())

    def _run(self, script):
        with tempfile.NamedTemporaryFile("w", suffix=".gdb") as f:
            f.write(script)
            f.flush()
            result = subprocess.run(["gdb", "-nx", "-batch", "-x", f.name, self.runtime],
                                    capture_output=True, text=True)
            if result.returncode == 0:
                return result.stdout, None
            return result.stdout, " ".join(result.stderr.split("\n")[:2]).strip() or "exit code %d" % result.returncode


class MissingSymbols(Exception):
    pass


class WalkFailed(Exception):
    pass


def cache_key(runtime):
    """What the callees depend on: the library's build, gdb's output, this script's parsing."""
    notes = subprocess.run(["readelf", "-n", runtime], capture_output=True, text=True, check=True).stdout
    build_id = re.search(r"Build ID:\s*([0-9a-f]+)", notes)
    if build_id is None:
        return None
    gdb = subprocess.run(["gdb", "--version"], capture_output=True, text=True).stdout.splitlines()[:1]
    with open(os.path.abspath(__file__), "rb") as f:
        script = hashlib.sha256(f.read()).hexdigest()
    return "%s %s %s" % (build_id.group(1), " ".join(gdb), script)


def read_cache(path, key):
    try:
        with open(path) as f:
            stored = json.load(f)
    except (OSError, ValueError):
        return {}
    if not isinstance(stored, dict) or stored.get("key") != key or not isinstance(stored.get("callees"), dict):
        return {}
    return {name: set(callees) for name, callees in stored["callees"].items()}


def write_cache(path, key, callees):
    # Written aside and renamed, so that a run stopped half-way leaves no torn file.
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = "%s.%d" % (path, os.getpid())
    with open(temporary, "w") as f:
        json.dump({"key": key, "callees": {name: sorted(c) for name, c in sorted(callees.items())}}, f)
    os.replace(temporary, path)


def runtime_library(binary):
    out = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if "libmonosgen" in line and "=>" in line:
            return line.split("=>")[1].split()[0]
    return None


def has_debug_symbols(runtime):
    out = subprocess.run(["gdb", "-nx", "-batch", "-ex", "info address mono_thread_detach_internal", runtime],
                         capture_output=True, text=True).stdout
    return "is a function" in out


def marked_path(name, disassembler, seen):
    """The call path from name to a switch to the GC-safe state, or None."""
    if name in seen:
        return None
    seen.add(name)
    callees = disassembler.callees.get(name, set())
    if any(RUNNING_ENTRY.search(c) for c in callees):
        return None
    for callee in sorted(callees):
        if SAFE_ENTRY.search(callee):
            return [name, callee]
        path = marked_path(callee, disassembler, seen)
        if path:
            return [name] + path
    return None


def main():
    arguments = sys.argv[1:]
    cache = None
    if arguments[:1] == ["--cache"] and len(arguments) > 1:
        cache, arguments = arguments[1], arguments[2:]
    if len(arguments) < 2:
        print(__doc__)
        return 2
    list_file = arguments[0]
    listed = {l.strip() for l in open(list_file) if l.strip().startswith("mono_")}
    binaries = arguments[1:]
    runtime = runtime_library(binaries[0])
    if runtime is None:
        print("check-thread-states: %s does not load the managed runtime" % binaries[0])
        return 1
    roots = sorted(imported_runtime_functions(binaries))
    disassembler = Disassembler(runtime)
    key = cache_key(runtime) if cache else None
    if key:
        disassembler.callees = read_cache(cache, key)
    cached = len(disassembler.callees)
    frontier, reached = list(roots), set(roots)
    for _ in range(MAX_DEPTH):
        try:
            disassembler.load(frontier)
        except MissingSymbols:
            print("check-thread-states: the runtime's debug symbols are missing (Debian package libmonosgen-2.0-1-dbg)")
            return 1
        except WalkFailed as failure:
            print("check-thread-states: gdb stopped before it read every function: %s" % failure)
            return 1
        following = []
        for name in frontier:
            for callee in disassembler.callees[name]:
                if not RUNNING_ENTRY.search(callee) and callee not in reached:
                    reached.add(callee)
                    following.append(callee)
        frontier = following
    if key and len(disassembler.callees) != cached:
        write_cache(cache, key, disassembler.callees)
    failures = 0
    for name in roots:
        if name in listed or EXEMPT.match(name):
            continue
        path = marked_path(name, disassembler, set())
        if path:
            failures += 1
            print("%s expects the running state (%s): add it to %s" % (name, " > ".join(path[1:]), list_file))
    print("check-thread-states: %d runtime functions imported, %d on the list, %d missing from it"
          % (len(roots), len(listed & set(roots)), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
