#!/usr/bin/env python3
"""Runs each collector-stress test entry of a build many times, several at
once, while compiles load the machine, and counts the aborts and the hangs.

usage: stress-collector.py [--build build] [--runs 200] [--parallel 8]
                           [--load-jobs 2] [--timeout 300] [--entry NAME]...
                           [--drop-env VARIABLE]...

The entries are the build's ctest entries labelled "...CollectorStress"
(MonoTests, BindingsTests, ScriptSerializationTests), run with their own
command and environment. The load recompiles the engine's core sources to
/dev/null in --load-jobs loops until the runs are over. Not part of CI.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import threading
import time


def stress_entries(build, wanted):
    data = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                                     text=True, check=True).stdout)
    entries = []
    for test in data["tests"]:
        labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
        if not any(label.endswith("CollectorStress") for label in labels):
            continue
        if wanted and test["name"] not in wanted:
            continue
        env = dict(os.environ)
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                for item in prop["value"]:
                    key, _, value = item.partition("=")
                    env[key] = value
        directory = next((p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), build)
        entries.append((test["name"], test["command"], env, directory))
    return entries


def load_commands(build):
    out = subprocess.run(["ninja", "-C", build, "-t", "commands", "Core"], capture_output=True, text=True).stdout
    commands = [line for line in out.splitlines() if " -c " in line and " -o " in line]
    return [re.sub(r" -o \S+", " -o /dev/null", c) for c in commands][:40]


def run_load(commands, stop):
    while not stop.is_set():
        for command in commands:
            if stop.is_set():
                return
            subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_once(entry, timeout):
    name, command, env, directory = entry
    start = time.monotonic()
    try:
        result = subprocess.run(command, env=env, cwd=directory, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        return "hang", time.monotonic() - start, (expired.stdout or b"")[-2000:]
    outcome = "pass" if result.returncode == 0 else ("abort" if result.returncode < 0 or result.returncode == 134 else "fail")
    tail = (result.stdout + result.stderr)[-3000:] if outcome != "pass" else ""
    return outcome, time.monotonic() - start, tail


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--parallel", type=int, default=8)
    parser.add_argument("--load-jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--entry", action="append", default=[])
    # For a build whose entries choose the runtime's suspend policy themselves.
    parser.add_argument("--drop-env", action="append", default=[])
    args = parser.parse_args()

    entries = stress_entries(args.build, set(args.entry))
    for entry in entries:
        for name in args.drop_env:
            entry[2].pop(name, None)
    if not entries:
        print("stress-collector: no collector-stress entries in %s" % args.build)
        return 1
    stop = threading.Event()
    loaders = []
    commands = load_commands(args.build)
    for _ in range(args.load_jobs if commands else 0):
        loader = threading.Thread(target=run_load, args=(commands, stop), daemon=True)
        loader.start()
        loaders.append(loader)

    failed = False
    for entry in entries:
        counts = collections.Counter()
        durations = []
        first_failure = None
        with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
            for outcome, duration, tail in pool.map(lambda _: run_once(entry, args.timeout), range(args.runs)):
                counts[outcome] += 1
                durations.append(duration)
                if outcome != "pass" and first_failure is None:
                    first_failure = tail
        durations.sort()
        print("%s: %d runs, %d passed, %d aborted, %d hung, %d failed; median %.1f s"
              % (entry[0], args.runs, counts["pass"], counts["abort"], counts["hang"], counts["fail"],
                 durations[len(durations) // 2]))
        if first_failure:
            failed = True
            print("  first failure's output:\n" + "\n".join("    " + l for l in first_failure.splitlines()[-25:]))
        sys.stdout.flush()
    stop.set()
    for loader in loaders:
        loader.join()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
