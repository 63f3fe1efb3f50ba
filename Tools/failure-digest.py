#!/usr/bin/env python3
"""Why the tests of a ctest log failed, in a few lines per test.

A failing test's output can run to thousands of lines (a player's whole log,
its OpenGL extension list), and whoever reads only the end of a long run's
output sees none of it. This prints, for each failed test of a log written
with --output-on-failure, the lines that say why: sanitizer reports with the
first frames of their stacks, failed expectations with the values compared,
crashes and time-outs. Usage: failure-digest.py <ctest log> [lines per test]
"""

import re
import sys

STATUS = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(\*\*\*)?(\w[\w ]*?)\s+[\d.]+ sec")
START = re.compile(r"^\s+Start\s+\d+: ")
# Lines that say why, and how many lines after each one belong to it.
REASONS = [
    (re.compile(r"ERROR: (Address|Leak|Thread|Memory)Sanitizer|WARNING: ThreadSanitizer"), 0),
    (re.compile(r"(Direct|Indirect) leak of \d+ byte"), 0),
    (re.compile(r"runtime error: "), 0),
    (re.compile(r"Sanitizer has encountered a fatal error|Tracer caught signal|Sanitizer CHECK failed"), 0),
    (re.compile(r"SUMMARY: \w+Sanitizer"), 0),
    (re.compile(r": Failure$"), 4),
    (re.compile(r"Segmentation fault|Aborted|terminate called|Assertion .* failed"), 0),
]
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ ")
FRAMES_KEPT = 4


def digest(lines, per_test):
    failed = {}
    order = []
    current = None
    for line in lines:
        line = line.rstrip("\n")
        status = STATUS.match(line)
        if status:
            name, stars, result = status.group(1), status.group(2), status.group(3)
            current = name if stars else None
            if current and current not in failed:
                failed[current] = [f"{result.strip()}"]
                order.append(current)
            continue
        if START.match(line) or line.startswith("The following tests FAILED"):
            current = None
            continue
        if current is None:
            continue
        failed[current].append(line)

    out = []
    for name in order:
        body = failed[name]
        reports, failures = [], []
        i = 1
        frames = 0
        while i < len(body):
            line = body[i]
            for pattern, after in REASONS:
                if pattern.search(line):
                    into = failures if after else reports
                    into.append(line[:300])
                    into.extend(l[:300] for l in body[i + 1:i + 1 + after])
                    i += after
                    frames = FRAMES_KEPT if "Sanitizer" in line or "leak of" in line else 0
                    break
            else:
                if frames > 0 and FRAME.match(line):
                    reports.append(line[:300])
                    frames -= 1
            i += 1
        # A sanitizer's report says more than the expectation it made fail.
        kept, seen = [], set()
        for line in reports + failures:
            # The same report from several processes once.
            key = re.sub(r"==\d+==|0x[0-9a-f]+", "", line)
            if key not in seen or not line.strip() or "Which is" in line:
                seen.add(key)
                kept.append(line)
        out.append(f"-- {name} ({body[0]})")
        out.extend("   " + l for l in kept[:per_test])
        if not kept:
            out.append("   (no sanitizer report or failed expectation in its output)")
    return out


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    per_test = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    with open(sys.argv[1], errors="replace") as log:
        lines = log.readlines()
    result = digest(lines, per_test)
    if result:
        print("== Why they failed")
        print("\n".join(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
