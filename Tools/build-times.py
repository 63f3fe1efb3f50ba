#!/usr/bin/env python3
"""Where a build's time went, from ninja's own log of each step.

    build-times.py <build folder or .ninja_log>... [--top N] [--cpu FILE]...

For each build folder: the time of its steps summed by kind (engine objects
per part, test objects per binary, links, fuzzers, managed assemblies, other
commands) and the N longest steps. The times are each step's wall time as
ninja measured it; with one step per processor on a quiet machine that is its
processor time. On a loaded machine, pass --cpu with files of lines
"<user s> <system s> <wall s> <output path>" to sum processor time instead:
a build folder configured with -DVEZOD_STEP_TIMES=<file> writes them
(Tools/time-build-step.sh runs each step).

Only the last run of each step counts (ninja appends to its log), so run it on
a build folder that was built from empty to see the whole build.
"""
import argparse
import collections
import os
import re
import sys


def read_ninja_log(path):
    """{output: seconds} of the last run of each step."""
    steps = {}
    with open(path) as log:
        header = log.readline()
        if not header.startswith("# ninja log v"):
            sys.exit(f"build-times: {path} is not a ninja log")
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4:
                continue
            start, end, output = int(fields[0]), int(fields[1]), fields[3]
            steps[output] = (start, end)
    # A step with several outputs is logged once per output with the same times.
    seen = {}
    for output, (start, end) in steps.items():
        key = (start, end, os.path.dirname(output))
        if key in seen and not output.endswith((".o", ".obj")):
            continue
        seen[key] = output
    return {output: (end - start) / 1000.0 for (start, end, _), output in seen.items()}


def read_cpu_logs(paths, build):
    """{output relative to the build folder: processor seconds}."""
    steps = collections.defaultdict(float)
    build = os.path.abspath(build) + "/"
    for path in paths:
        with open(path) as log:
            for line in log:
                fields = line.split(None, 3)
                if len(fields) < 4:
                    continue
                try:
                    cpu = float(fields[0]) + float(fields[1])
                except ValueError:
                    continue
                output = os.path.normpath(fields[3].strip())
                if output.startswith(build):
                    output = output[len(build):]
                steps[output] += cpu
    return steps


TARGET_DIR = re.compile(r"^(?P<folder>.*?)/CMakeFiles/(?P<target>[^/]+)\.dir/")


def kind_of(output):
    """(group, detail) of a step's output."""
    if "/Fuzz/obj/" in output:
        return "fuzzer objects", ""
    if "/Fuzz/bin/" in output:
        return "fuzzer links", ""
    if output.endswith(".dll") or output.endswith(".exe"):
        return "managed assemblies", ""
    match = TARGET_DIR.match(output)
    if match and output.endswith((".o", ".gch", ".pch")):
        folder, target = match.group("folder"), match.group("target")
        top = folder.split("/", 1)[0]
        if top in ("Runtime", "Platform", "External"):
            return "engine objects", target
        if top == "Tests":
            return "test objects", target
        if top == "Tools":
            return "tool objects", target
        if top == "Benchmarks":
            return "benchmark objects", target
        return "other objects", target
    base = os.path.basename(output)
    if output.endswith(".a"):
        return "static libraries", ""
    if "." not in base or output.endswith(".so"):
        top = output.split("/", 1)[0]
        if top == "Tests":
            return "test links", ""
        if top == "Benchmarks":
            return "benchmark links", ""
        return "tool and player links", ""
    return "other commands", ""


def report(name, steps, top):
    groups = collections.defaultdict(float)
    counts = collections.Counter()
    details = collections.defaultdict(float)
    for output, seconds in steps.items():
        group, detail = kind_of(output)
        groups[group] += seconds
        counts[group] += 1
        if detail:
            details[(group, detail)] += seconds
    total = sum(groups.values())
    print(f"== {name}: {total / 60:.1f} min in {len(steps)} steps")
    print(f"   {'kind':<24} {'steps':>6} {'min':>8} {'share':>6}")
    for group, seconds in sorted(groups.items(), key=lambda item: -item[1]):
        print(f"   {group:<24} {counts[group]:>6} {seconds / 60:>8.1f} {100 * seconds / total:>5.0f}%")
    if details:
        print(f"   by target (objects):")
        for (group, detail), seconds in sorted(details.items(), key=lambda item: -item[1])[:top]:
            print(f"     {detail:<36} {group:<18} {seconds / 60:>7.1f} min")
    print(f"   longest steps:")
    for output, seconds in sorted(steps.items(), key=lambda item: -item[1])[:top]:
        print(f"     {seconds:>7.1f} s  {output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--cpu", action="append", default=[])
    arguments = parser.parse_args()
    for build in arguments.builds:
        log = build if os.path.isfile(build) else os.path.join(build, ".ninja_log")
        folder = os.path.dirname(os.path.abspath(log))
        if arguments.cpu:
            steps = read_cpu_logs(arguments.cpu, folder)
            if not steps:
                continue
        else:
            steps = read_ninja_log(log)
        report(folder, steps, arguments.top)


if __name__ == "__main__":
    main()
