#!/usr/bin/env python3
"""Writes clips with `vezod-animtool write` in every stored kind, reads each
back with `vezod-animtool dump` and checks what it prints against the clip
computed here from the statement alone: Euler angles in degrees turned into
quaternions (y, then x, then z), each rotation key on the side of the one
before, straight-line slopes between keys, events in time order.

A clip given the muscle-clip fixture of the independent blob writer
(Tests/AnimationRuntime/Fixtures) must print that fixture's key stream group by
group, its dense and constant parts and one binding per curve.

usage: check_clip_files.py <vezod-animtool> <scratch folder> <muscle-clip fixture>
"""
import math
import os
import struct
import subprocess
import sys

def f32(value):
    """The float a printed or written number stands for."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


KINDS = ["native", "swapped", "trees", "tolerant", "tolerant-swapped"]
READERS = {"native": ("little-endian", "without", "streamed"),
           "swapped": ("big-endian", "without", "streamed"),
           "trees": ("little-endian", "with", "streamed"),
           "tolerant": ("little-endian", "with", "tolerantly"),
           "tolerant-swapped": ("big-endian", "with", "tolerantly")}
WRAP = {"default": 0, "once": 1, "loop": 2, "pingpong": 4, "clamp-forever": 8}

# (name, statement, path ID, packed, muscle clip): the packed clip keeps about
# 9 bits per rotation component and hundredths of its key times.
CASES = [
    ("plain", "Animations/Turn pingpong position 0 0 0 0 position 1 2 4 0 position 3 2 4 -6 "
              "rotation 0 0 0 0 rotation 2 30 300 10 rotation 2.5 -45 10 95 "
              "event 0.5 OnStep string hello event 1.25 OnLoud float 2.5", 7, False, False),
    ("packed", "Clips/Spin loop compressed rotation 0 0 0 0 rotation 0.5 0 90 0 rotation 1 0 180 0 rotation 1.5 20 270 0", -3, True,
     False),
    ("events only", "Quiet once position 0 1 1 1 event 0 Begin event 0 Again float -1", 1 << 40, False, False),
    ("muscled", "Hips loop position 0 1 2 3 event 0.5 Step", 3, False, True),
]

# What the blob writer stored (write_muscle_clip.py): start and stop time,
# 7 values, loop time, angular speed; one streamed curve whose four groups
# (time, then each key's curve and coefficients) end at infinity; 2 dense
# curves of 3 frames at 30 per second; 4 constant curves.
MUSCLE_HEAD = "muscle clip: start 0 stop 2 values 7 loop-time 1 angular-speed 0.25"
MUSCLE_GROUPS = [(f32(-3.4028234663852886e38), [(0, [0, 0, 0, 1.5])]), (0.0, [(0, [0, 0, 2.0, 1.5])]),
                 (1.0, [(0, [0, 0, 0, 3.5])]), (float("inf"), [])]
MUSCLE_PARTS = ["streamed: 23 words, 1 curves", "dense: 3 frames, 2 curves, rate 30, begin 0, 6 samples", "constant: 4 values"]
MUSCLE_CURVES = 7


def quaternion(euler_degrees):
    def axis(index, degrees):
        half = math.radians(degrees) / 2.0
        q = [0.0, 0.0, 0.0, math.cos(half)]
        q[index] = math.sin(half)
        return q

    def multiply(a, b):
        ax, ay, az, aw = a
        bx, by, bz, bw = b
        return [aw * bx + ax * bw + ay * bz - az * by,
                aw * by - ax * bz + ay * bw + az * bx,
                aw * bz + ax * by - ay * bx + az * bw,
                aw * bw - ax * bx - ay * by - az * bz]

    x, y, z = euler_degrees
    return multiply(multiply(axis(1, y), axis(0, x)), axis(2, z))


def straight_keys(keys):
    slopes = [[(b - a) / (keys[i + 1][0] - keys[i][0]) for a, b in zip(keys[i][1], keys[i + 1][1])]
              for i in range(len(keys) - 1)]
    out = []
    for i, (time, value) in enumerate(keys):
        zero = [0.0] * len(value)
        into = slopes[i - 1] if i > 0 else (slopes[0] if slopes else zero)
        outof = slopes[i] if i < len(slopes) else (slopes[-1] if slopes else zero)
        out.append((time, value, into, outof))
    return out


def expected_clip(statement):
    words = statement.split()
    path, wrap = words[0], words[1]
    positions, rotations, events, packed = [], [], [], False
    i = 2
    while i < len(words):
        word = words[i]
        if word == "compressed":
            packed = True
            i += 1
        elif word in ("position", "rotation"):
            time, values = float(words[i + 1]), [float(v) for v in words[i + 2:i + 5]]
            if word == "position":
                positions.append((time, values))
            else:
                q = quaternion(values)
                if rotations and sum(a * b for a, b in zip(rotations[-1][1], q)) < 0.0:
                    q = [-c for c in q]
                rotations.append((time, q))
            i += 5
        elif word == "event":
            event = {"time": float(words[i + 1]), "function": words[i + 2], "string": "", "float": 0.0}
            i += 3
            if i < len(words) and words[i] == "string":
                event["string"] = words[i + 1]
                i += 2
            elif i < len(words) and words[i] == "float":
                event["float"] = float(words[i + 1])
                i += 2
            events.append(event)
        else:
            raise ValueError("unknown word " + word)
    # Stable by time: events at one time keep their order.
    events.sort(key=lambda e: e["time"])
    return {"name": path.split("/")[-1], "wrap": WRAP[wrap], "packed": packed,
            "rotation": straight_keys(rotations) if rotations else None,
            "position": straight_keys(positions) if positions else None, "events": events}


def parse_dump(text):
    lines = text.splitlines()
    clip = {"header": lines[0], "rotation": None, "position": None, "events": [], "other": [], "groups": [], "parts": [],
            "binding_lines": []}
    current = None
    for line in lines[1:]:
        words = line.split()
        if line.startswith("name "):
            clip["name"] = line[len("name "):].strip('"')
        elif words[0] == "legacy":
            clip["legacy"], clip["compressed"], clip["wrap"] = int(words[1]), int(words[3]), int(words[7])
        elif words[0] in ("rotation", "position"):
            current = []
            clip[words[0]] = current
        elif words[0] in ("scale", "float", "object"):
            clip["other"].append(line)
            current = None
        elif words[0] == "key" and current is not None:
            numbers = [float(w) for w in words if w not in ("key", "value", "in", "out")]
            n = (len(numbers) - 1) // 3
            current.append((numbers[0], numbers[1:1 + n], numbers[1 + n:1 + 2 * n], numbers[1 + 2 * n:]))
        elif words[0] == "event":
            quoted = line.split('"')
            clip["events"].append({"time": float(words[1]), "function": quoted[1], "string": quoted[3],
                                   "float": float(words[words.index("float") + 1])})
        elif line.startswith("muscle clip:"):
            clip["muscle"] = line
        elif words[0] in ("streamed:", "dense:", "constant:"):
            clip["parts"].append(line)
        elif words[0] == "group":
            clip["groups"].append((f32(float(words[1])), []))
        elif words[0] == "curve" and clip["groups"]:
            clip["groups"][-1][1].append((int(words[1]), [f32(float(w)) for w in words[2:]]))
        elif words[0] == "bindings":
            clip["bindings"] = int(words[1])
        elif words[0] == "path":
            clip["binding_lines"].append(line.strip())
    return clip


def near(a, b, tolerance):
    return abs(a - b) <= tolerance * max(1.0, abs(b))


def compare_curve(name, got, want, packed, failures):
    if want is None:
        if got is not None:
            failures.append("%s: a curve that was never written" % name)
        return
    if got is None or len(got) != len(want):
        failures.append("%s: %s keys, expected %d" % (name, "no" if got is None else len(got), len(want)))
        return
    for index, (g, w) in enumerate(zip(got, want)):
        time_tolerance, value_tolerance = (0.006, 0.005) if packed else (1e-6, 1e-5)
        if not near(g[0], w[0], time_tolerance):
            failures.append("%s key %d: time %g, expected %g" % (name, index, g[0], w[0]))
        if any(not near(a, b, value_tolerance) for a, b in zip(g[1], w[1])) or len(g[1]) != len(w[1]):
            failures.append("%s key %d: value %s, expected %s" % (name, index, g[1], w[1]))
        # Slopes of the packed curve are the decoder's; the plain ones are stored.
        if not packed:
            for which, a, b in (("in", g[2], w[2]), ("out", g[3], w[3])):
                if any(not near(x, y, 1e-5) for x, y in zip(a, b)):
                    failures.append("%s key %d: %s-slope %s, expected %s" % (name, index, which, a, b))
        if index > 0 and not g[0] > got[index - 1][0]:
            failures.append("%s key %d: time not after the one before" % (name, index))


def main():
    tool, scratch, muscle_fixture = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(scratch, exist_ok=True)
    failures = []
    for name, statement, path_id, packed, muscled in CASES:
        want = expected_clip(statement)
        bodies = {}
        for kind in KINDS:
            out = os.path.join(scratch, "%s-%s.assets" % (name.replace(" ", "-"), kind))
            extra = ["muscle-clip", muscle_fixture] if muscled else []
            subprocess.run([tool, "write", out, kind, str(path_id)] + extra + statement.split(), check=True)
            dump = subprocess.run([tool, "dump", out, str(path_id)], check=True, stdout=subprocess.PIPE,
                                  universal_newlines=True).stdout
            label = "%s, %s" % (name, kind)
            got = parse_dump(dump)
            order, trees, reader = READERS[kind]
            if got["header"] != "file format 15 %s, %s type trees, read %s" % (order, trees, reader):
                failures.append("%s: header %r" % (label, got["header"]))
            bodies[kind] = dump.split("\n", 1)[1]
            if got.get("name") != want["name"] or got.get("wrap") != want["wrap"] or got.get("legacy") != 1:
                failures.append("%s: name, wrap or legacy flag %r" % (label, (got.get("name"), got.get("wrap"), got.get("legacy"))))
            if got.get("compressed") != (1 if want["packed"] else 0):
                failures.append("%s: compressed flag %r" % (label, got.get("compressed")))
            compare_curve(label + " rotation", got["rotation"], want["rotation"], packed, failures)
            compare_curve(label + " position", got["position"], want["position"], False, failures)
            if got["other"]:
                failures.append("%s: curves that were never written: %s" % (label, got["other"]))
            if len(got["events"]) != len(want["events"]):
                failures.append("%s: %d events, expected %d" % (label, len(got["events"]), len(want["events"])))
            for g, w in zip(got["events"], want["events"]):
                if g["function"] != w["function"] or g["string"] != w["string"] or g["time"] != w["time"] or g["float"] != w["float"]:
                    failures.append("%s: event %r, expected %r" % (label, g, w))
            if not muscled and (got.get("muscle") != "muscle clip: none" or got.get("bindings") != 0):
                failures.append("%s: a legacy clip with a muscle clip or bindings" % label)
            if muscled:
                if got.get("muscle") != MUSCLE_HEAD or got["parts"] != MUSCLE_PARTS:
                    failures.append("%s: muscle clip %r %r" % (label, got.get("muscle"), got["parts"]))
                if got["groups"] != MUSCLE_GROUPS:
                    failures.append("%s: key stream %r, expected %r" % (label, got["groups"], MUSCLE_GROUPS))
                want_bindings = ["path 0 attribute %d class 95 custom 0 object-curve 0" % i for i in range(MUSCLE_CURVES)]
                if got.get("bindings") != MUSCLE_CURVES or got["binding_lines"] != want_bindings:
                    failures.append("%s: bindings %r" % (label, got["binding_lines"]))
        # Every kind reads back the same clip, to the last bit.
        for kind in KINDS[1:]:
            if bodies[kind] != bodies[KINDS[0]]:
                failures.append("%s: the %s file reads back differently from the native one" % (name, kind))
    # A path ID the file does not hold and a file that is not one are refused.
    missing = subprocess.run([tool, "dump", os.path.join(scratch, "plain-native.assets"), "8"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    if missing.returncode == 0 or "no AnimationClip at path ID 8" not in missing.stderr:
        failures.append("a missing path ID was not refused: %r" % missing.stderr)
    junk = os.path.join(scratch, "junk.assets")
    with open(junk, "wb") as f:
        f.write(b"\x00" * 7)
    refused = subprocess.run([tool, "dump", junk, "1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    if refused.returncode == 0 or "cannot be read as a serialized file" not in refused.stderr:
        failures.append("a file that is not one was not refused: %r" % refused.stderr)
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        return 1
    print("clip files: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
