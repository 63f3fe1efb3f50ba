#!/usr/bin/env python3
"""Runs the benchmark rows two builds have in common side by side and reports
which got slower.

    compare-benchmarks.py --before <build> --after <build> [--cpu N]
        [--rounds 5] [--min-time 0.1] [--binaries REGEX] [--rows REGEX]
        [--shard I/N] [--json FILE]

Both builds must have been configured with VEZOD_BUILD_BENCHMARKS=ON and built.
Every benchmark executable below <build>/Benchmarks that both builds have runs
once per round on each side, the two sides taking turns (before first in even
rounds, after first in odd ones) on the same processor (--cpu, through
taskset), so that drift over the run falls on both alike. Each row's figure is
the median over the rounds of after / before, taken per round, for both the
wall time and the processor time Google Benchmark reports; a row is "slower"
when both medians exceed 1 + --margin and after took longer in every round.
Rows named in only one build are listed apart, as are binaries that failed.
--shard I/N takes every N-th executable from the I-th (from 0), so that N runs
pinned to N processors share the work.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile


def benchmark_binaries(build):
    root = os.path.join(build, "Benchmarks")
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != "CMakeFiles" and not d.endswith(".dir")]
        for name in files:
            path = os.path.join(folder, name)
            if "Benchmarks" in name and os.access(path, os.X_OK) and not name.endswith((".py", ".sh")):
                found.append(os.path.relpath(path, build))
    return sorted(found)


def list_rows(path, timeout):
    try:
        out = subprocess.run([path, "--benchmark_list_tests"], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    if out.returncode != 0:
        return None
    return [line.strip() for line in out.stdout.splitlines() if line.strip()]


def escape(name):
    """A row name as a regular expression Google Benchmark's matcher reads
    (re.escape would also escape '-', which it does not take)."""
    return re.sub(r"([\\^$.|?*+()\[\]{}])", r"\\\1", name)


def run_rows(path, rows, args):
    """Runs the named rows once; returns {row: (real, cpu)} in nanoseconds, or
    None when the binary failed."""
    pattern = "^(" + "|".join(escape(row) for row in rows) + ")$"
    # The report goes to a file of its own: the engine logs to standard output.
    with tempfile.NamedTemporaryFile(suffix=".json") as report_file:
        command = ["taskset", "-c", str(args.cpu), path, "--benchmark_filter=" + pattern,
                   "--benchmark_min_time=%g" % args.min_time, "--benchmark_out=" + report_file.name,
                   "--benchmark_out_format=json"]
        try:
            out = subprocess.run(command, capture_output=True, text=True, timeout=args.timeout,
                                 cwd=os.path.dirname(os.path.abspath(path)))
        except subprocess.TimeoutExpired:
            print("%s: timed out" % path, file=sys.stderr, flush=True)
            return None
        if out.returncode != 0:
            print("%s: exit status %d\n%s" % (path, out.returncode, out.stderr[-2000:]), file=sys.stderr, flush=True)
            return None
        try:
            with open(report_file.name) as report_text:
                report = json.load(report_text)
        except (OSError, json.JSONDecodeError) as error:
            print("%s: no report (%s)" % (path, error), file=sys.stderr, flush=True)
            return None
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    figures = {}
    for entry in report.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue
        unit = scale.get(entry.get("time_unit", "ns"), 1.0)
        figures[entry["name"]] = (entry["real_time"] * unit, entry["cpu_time"] * unit)
    missing = [row for row in rows if row not in figures]
    if missing:
        print("%s: no figure for %s" % (path, ", ".join(missing)), file=sys.stderr, flush=True)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--before", required=True)
    parser.add_argument("--after", required=True)
    parser.add_argument("--cpu", type=int, default=0)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.1)
    parser.add_argument("--margin", type=float, default=0.10)
    parser.add_argument("--binaries", default="", help="only executables whose path matches this expression")
    parser.add_argument("--rows", default="", help="only rows whose name matches this expression")
    parser.add_argument("--shard", default="0/1", help="I/N: every N-th executable, from the I-th")
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("--json", help="write every row's figures here")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")

    before_bins = set(benchmark_binaries(args.before))
    after_bins = set(benchmark_binaries(args.after))
    selected = sorted(b for b in before_bins & after_bins if re.search(args.binaries, b))
    try:
        shard, shards = (int(part) for part in args.shard.split("/"))
    except ValueError:
        parser.error("--shard takes I/N")
    if shards < 1 or not 0 <= shard < shards:
        parser.error("--shard takes I/N with 0 <= I < N")
    selected = selected[shard::shards]
    results = {"only_before": sorted(before_bins - after_bins), "only_after": sorted(after_bins - before_bins),
               "failed": [], "rows": {}, "rows_only_before": [], "rows_only_after": []}

    for binary in selected:
        sides = {"before": os.path.join(args.before, binary), "after": os.path.join(args.after, binary)}
        listed = {side: list_rows(path, 60) for side, path in sides.items()}
        if listed["before"] is None or listed["after"] is None:
            results["failed"].append(binary + " (listing)")
            continue
        before_rows, after_rows = set(listed["before"]), set(listed["after"])
        results["rows_only_before"] += [binary + ": " + r for r in listed["before"] if r not in after_rows]
        results["rows_only_after"] += [binary + ": " + r for r in listed["after"] if r not in before_rows]
        common = [row for row in listed["after"] if row in before_rows and re.search(args.rows, row)]
        if not common:
            continue
        rounds = {side: [] for side in sides}
        failed = False
        for index in range(args.rounds):
            order = ("before", "after") if index % 2 == 0 else ("after", "before")
            for side in order:
                figures = run_rows(sides[side], common, args)
                if figures is None:
                    failed = True
                    break
                rounds[side].append(figures)
            if failed:
                break
        if failed:
            results["failed"].append(binary)
            print("failed: " + binary, file=sys.stderr, flush=True)
            continue
        for row in common:
            pairs = [(b[row], a[row]) for b, a in zip(rounds["before"], rounds["after"]) if row in b and row in a]
            if not pairs:
                continue
            real = [a[0] / b[0] for b, a in pairs if b[0] > 0]
            cpu = [a[1] / b[1] for b, a in pairs if b[1] > 0]
            entry = {
                "before_real_ns": statistics.median(b[0] for b, _ in pairs),
                "after_real_ns": statistics.median(a[0] for _, a in pairs),
                "before_cpu_ns": statistics.median(b[1] for b, _ in pairs),
                "after_cpu_ns": statistics.median(a[1] for _, a in pairs),
                "real_ratio": statistics.median(real) if real else None,
                "cpu_ratio": statistics.median(cpu) if cpu else None,
                "rounds_slower": sum(1 for r in real if r > 1.0),
                "rounds": len(pairs),
            }
            limit = 1.0 + args.margin
            entry["slower"] = bool(real and cpu and entry["real_ratio"] > limit and entry["cpu_ratio"] > limit
                                   and entry["rounds_slower"] == len(pairs))
            results["rows"][binary + ": " + row] = entry
        print("done: %s (%d rows)" % (binary, len(common)), file=sys.stderr, flush=True)

    if args.json:
        with open(args.json, "w") as out:
            json.dump(results, out, indent=1)
    slower = {name: e for name, e in results["rows"].items() if e["slower"]}
    print("%d rows compared in %d executables, %d slower by more than %d %% in every round"
          % (len(results["rows"]), len(selected), len(slower), round(args.margin * 100)))
    for name, e in sorted(slower.items(), key=lambda item: -item[1]["real_ratio"]):
        print("  slower %.2fx wall, %.2fx cpu: %s" % (e["real_ratio"], e["cpu_ratio"], name))
    for binary in results["failed"]:
        print("  failed: " + binary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
