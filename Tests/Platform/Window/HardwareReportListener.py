#!/usr/bin/env python3
"""A statistics endpoint on 127.0.0.1 for the hardware report tests.

Listens on a free port (written to --port-file once it listens), answers every
request with --status, and for each request appends to --log:
  request <n> <method> <path>
  body <the raw body>
  check <name> ok | check <name> failed: <why>
The checks hold the form against what Python computes on its own: the
machine's values from the kernel and the C library, the field order, the
escaping through urllib's encoder restricted to the service's character set,
and the hash through hashlib. Ends by itself after --lifetime seconds.
"""
import argparse
import hashlib
import http.server
import os
import platform
import re
import threading
import urllib.parse

ORDER = ["os", "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver", "cpucount", "ram", "vram", "screen",
         "platform", "flags", "hash", "appId", "vezod", "build", "projectId"]
ESCAPED = {"os", "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver", "screen", "appId"}
NUMBERS = {"cpucount", "ram", "vram", "platform", "flags"}
# Printable ASCII the service's escaping leaves alone; urllib's encoder is
# told these are safe and escapes everything else.
SERVICE_ESCAPES = "@&;:<>=?\"'/\\!#%+"
SAFE = "".join(chr(c) for c in range(0x21, 0x7F) if chr(c) not in SERVICE_ESCAPES)
# Feature bits of the flag word and the kernel's names of the features.
FLAG_BITS = {8: "sse4_1", 9: "sse4_2", 10: "avx", 12: "pni", 13: "ssse3", 14: "avx2", 15: "avx512f", 16: "f16c",
             17: "fma"}


def service_escape(value):
    encoded = urllib.parse.quote_plus(value, safe=SAFE)
    return re.sub(r"%[0-9A-F]{2}", lambda m: m.group(0).lower(), encoded)


def kernel_os():
    numbers = [int(n) for n in re.findall(r"\d+", platform.release())[:3]]
    numbers += [0] * (3 - len(numbers))
    return "Linux %d.%d.%d" % tuple(numbers)


def kernel_cpu():
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                brand = line.split(":", 1)[1].strip()
                return re.sub(r"\s+", lambda m: m.group(0)[-1], brand)
    return "Unknown"


def kernel_flags():
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("flags"):
                return set(line.split(":", 1)[1].split())
    return set()


def check_form(body, arguments):
    results = []

    def check(name, ok, why=""):
        results.append("check %s ok" % name if ok else "check %s failed: %s" % (name, why))

    pairs = [part.split("=", 1) for part in body.split("&")]
    keys = [pair[0] for pair in pairs]
    expected_order = [key for key in ORDER if key in keys]
    check("order", keys == expected_order and keys[:16] == ORDER[:16], "keys %r" % keys)
    raw = {pair[0]: pair[1] if len(pair) > 1 else "" for pair in pairs}
    decoded = {key: urllib.parse.unquote_plus(value, encoding="latin-1") for key, value in raw.items()}
    bad_escapes = [key for key in ESCAPED if key in raw and service_escape(decoded[key].encode("latin-1")) != raw[key]]
    check("escaping", not bad_escapes, "%r" % [(key, raw[key]) for key in bad_escapes])
    bad_numbers = [key for key in NUMBERS if not re.fullmatch(r"-?\d+", raw.get(key, ""))]
    check("numbers", not bad_numbers, "%r" % bad_numbers)

    salted = arguments.salt + "".join(decoded.get(key, "") for key in ["os", "cpu", "gfxname", "gfxvendor", "gfxversion"])
    digest = hashlib.md5(salted.encode("latin-1")).hexdigest()
    check("hash", raw.get("hash") == digest, "%s, expected %s" % (raw.get("hash"), digest))

    check("os", decoded.get("os") == kernel_os(), "%r, expected %r" % (decoded.get("os"), kernel_os()))
    check("cpu", decoded.get("cpu") == kernel_cpu(), "%r, expected %r" % (decoded.get("cpu"), kernel_cpu()))
    count = os.sysconf("SC_NPROCESSORS_ONLN")
    check("cpucount", raw.get("cpucount") == str(count), "%s, expected %d" % (raw.get("cpucount"), count))
    ram = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // (1024 * 1024)
    check("ram", raw.get("ram") == str(ram), "%s, expected %d" % (raw.get("ram"), ram))
    check("screen", decoded.get("screen") == arguments.screen, "%r, expected %r" % (decoded.get("screen"), arguments.screen))
    check("platform", raw.get("platform") == arguments.platform, "%r" % raw.get("platform"))
    check("appId", decoded.get("appId") == arguments.app_id, "%r, expected %r" % (decoded.get("appId"), arguments.app_id))
    check("gfxname", bool(decoded.get("gfxname")), "empty")
    check("projectId", "projectId" not in raw, "sent for a game without one")
    flags = int(raw.get("flags", "0")) if "flags" not in bad_numbers else 0
    kernel = kernel_flags()
    wrong_bits = [bit for bit, name in FLAG_BITS.items() if bool(flags & (1 << bit)) != (name in kernel)]
    check("flags", flags & 0xC0 == 0xC0 and not wrong_bits, "flags %d, bits %r differ from the kernel's" % (flags, wrong_bits))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--salt", default="")
    parser.add_argument("--screen", default="")
    parser.add_argument("--platform", default="1")
    parser.add_argument("--app-id", default="")
    parser.add_argument("--lifetime", type=float, default=900.0)
    arguments = parser.parse_args()
    lock = threading.Lock()
    counter = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def record(self, method):
            length = int(self.headers.get("Content-Length", "0") or "0")
            body = self.rfile.read(length).decode("latin-1") if length > 0 else ""
            with lock:
                counter[0] += 1
                lines = ["request %d %s %s" % (counter[0], method, self.path), "body " + body]
                content_type = self.headers.get("Content-Type", "")
                lines.append("check content-type ok" if content_type == "application/x-www-form-urlencoded"
                             else "check content-type failed: %r" % content_type)
                if method == "POST":
                    lines += check_form(body, arguments)
                self.send_response(arguments.status)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")
                with open(arguments.log, "a") as log:
                    log.write("\n".join(lines) + "\n")

        def do_POST(self):
            self.record("POST")

        def do_GET(self):
            self.record("GET")

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    timer = threading.Timer(arguments.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    temporary = arguments.port_file + ".part"
    with open(temporary, "w") as port_file:
        port_file.write("%d\n" % server.server_address[1])
    os.rename(temporary, arguments.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
