#!/usr/bin/env python3
"""Runs the C# compiler through a cache of its outputs.

    managed-cache.py --source-root DIR --build-root DIR [--compiler-file FILE]
                     [--compiler-version TEXT] --output FILE [--output FILE...]
                     -- MCS ARGUMENTS...

Every build folder of every checkout compiles the same assemblies with mcs, and
a mono start-up with a compile costs a quarter to most of a processor-second
each. The cache keeps what a successful compile wrote (the declared outputs and
the compiler's messages) under a key of everything that can change them:

- the compiler: the program's path and contents, the mcs.exe it runs, its
  version, the runtime options it reads from the environment, and the
  framework assemblies every compile loads;
- every argument in order, where the output's folder is left out (it changes
  neither the assembly nor its symbols: only the file name is the assembly's
  name) and a referenced or embedded file counts by its contents, since the
  references are assemblies the same build has just written;
- each source file's contents and the path the symbol file records for it.
  The .mdb holds the absolute path of each source that -pathmap does not map
  (a stack trace shows it), and nothing else of the checkout's or the build
  folder's place: a path below either is keyed by the folder's length and the
  rest of the path, and a hit from another checkout or build folder has the
  stored folder in each source name replaced by its own. The lengths being
  equal, no offset in the file moves, and the result is the file mcs would
  have written there (the test compares them). A mapped source ("Assets/...",
  as the games' scripts are) records no folder at all and shares its entry
  with every clone.

An entry is one file, written under a temporary name and renamed, with each
part's size and digest in its header: a torn, truncated or damaged entry reads
as a miss and the compile that follows replaces it. Only a compile that
succeeded and wrote every declared output is stored, and only when the symbol
file names each source at the path the key assumed and the outputs name the
folders nowhere else (a file path compiled into the assembly could not be
moved).

VEZOD_MANAGED_CACHE=0 (or off, false, no) turns the cache off;
VEZOD_MANAGED_CACHE_DIR chooses its folder (by default the user's cache
folder's vezod/managed, beside the compiler cache); VEZOD_MANAGED_CACHE_MAXSIZE
bounds it (bytes, or with a K, M or G suffix; 256M by default), the entries
used longest ago going first.
"""

import hashlib
import json
import os
import struct
import sys
import tempfile
import time

FORMAT = b"vezod-managed-cache 1\n"
DEFAULT_MAX_SIZE = 256 * 1024 * 1024
# Options whose effect on the output is known. An unknown one (a response file,
# a resource given some other way) runs the compiler without the cache rather
# than risk a key that misses an input.
PLAIN_OPTIONS = ("-nologo", "-debug", "-debug+", "-debug-", "-noconfig", "-unsafe", "-unsafe+",
                 "-optimize", "-optimize+", "-optimize-", "-checked", "-checked+", "-checked-",
                 "-warnaserror", "-warnaserror+", "-nostdlib", "-nostdlib+")
VALUE_OPTIONS = ("-target:", "-define:", "-d:", "-warn:", "-nowarn:", "-langversion:",
                 "-platform:", "-warnaserror:", "-warnaserror+:", "-debug:")
# Inputs named by an option, keyed by their contents. (-sdk: and -lib: change
# where references are found, -doc: writes an output the rule does not
# declare: those compile without the cache.)
FILE_OPTIONS = ("-resource:", "-res:", "-linkresource:", "-linkres:", "-keyfile:", "-win32res:",
                "-win32icon:")
# Variables the mcs wrapper and the runtime read that can change what it loads.
RUNTIME_VARIABLES = ("MONO_OPTIONS", "MONO_PATH", "MONO_CFG_DIR", "MONO_GAC_PREFIX", "MONO_ENV_OPTIONS")


def cache_enabled():
    value = os.environ.get("VEZOD_MANAGED_CACHE", "1").strip().lower()
    return value not in ("0", "off", "false", "no")


def cache_folder():
    folder = os.environ.get("VEZOD_MANAGED_CACHE_DIR")
    if folder:
        return folder
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "vezod", "managed")


def max_size():
    text = os.environ.get("VEZOD_MANAGED_CACHE_MAXSIZE", "").strip().upper()
    if not text:
        return DEFAULT_MAX_SIZE
    factor = 1
    if text[-1] in "KMG":
        factor = {"K": 1024, "M": 1024 ** 2, "G": 1024 ** 3}[text[-1]]
        text = text[:-1]
    try:
        return int(float(text) * factor)
    except ValueError:
        return DEFAULT_MAX_SIZE


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def read_leb128(data, offset):
    value = shift = 0
    while True:
        byte = data[offset]
        offset += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80 or shift > 28:
            return value, offset


def symbol_file_names(data):
    """The spans (start, end) of the source file names of a symbol file, or
    None when it is not one this code knows. The file starts with its magic
    number, its version (50.0), the assembly's GUID and a table of contents
    whose source count and source table offset lead to one (index, data
    offset) pair per source; each data offset holds the name as a
    length-prefixed string."""
    try:
        magic, major, minor = struct.unpack_from("<QII", data, 0)
        if magic != 0x45E82623FD7FA614 or major != 50:
            return None
        contents = struct.unpack_from("<20i", data, 32)
        count, table = contents[6], contents[7]
        if count < 0 or table < 0 or table + 8 * count > len(data):
            return None
        spans = []
        for index in range(count):
            _, offset = struct.unpack_from("<ii", data, table + 8 * index)
            if not 0 <= offset < len(data):
                return None
            length, start = read_leb128(data, offset)
            if start + length > len(data):
                return None
            spans.append((start, start + length))
        return spans
    except (struct.error, IndexError):
        return None


def relocate_symbols(data, stored_roots, roots, expected):
    """The symbol file with the stored checkout's and build folder's paths
    turned into this one's (same lengths, the key says so, so that no offset
    moves), or None when its names are not what this compile records."""
    spans = symbol_file_names(data)
    if spans is None:
        return None
    result = bytearray(data)
    names = []
    for start, end in spans:
        try:
            name = data[start:end].decode("utf-8")
        except UnicodeDecodeError:
            return None
        for root_name, root in roots:
            old = stored_roots.get(root_name)
            if old and name.startswith(old + os.sep):
                if len(old.encode("utf-8")) != len(root.encode("utf-8")):
                    return None
                name = root + name[len(old):]
                result[start:end] = name.encode("utf-8")
                break
        names.append(name)
    if sorted(names) != sorted(expected):
        return None
    return bytes(result)


def holds_no_root(outputs, parts, roots):
    """Whether the only place the outputs name a root is the symbol file's
    source names (which a hit rewrites): a path compiled into the assembly
    itself, as a caller's file path attribute would be, cannot be moved."""
    for path, data in zip(outputs, parts):
        if path.endswith(".mdb"):
            spans = symbol_file_names(data)
            if spans is None:
                return False
            pieces, last = [], 0
            for start, end in sorted(spans):
                pieces.append(data[last:start])
                last = end
            pieces.append(data[last:])
            data = b"\0".join(pieces)
        for _, root in roots:
            if root.encode("utf-8") in data or root.encode("utf-16-le") in data:
                return False
    return True


class Uncacheable(Exception):
    pass


def framework_folder(compiler_file):
    if compiler_file:
        return os.path.dirname(compiler_file)
    return None


def describe(arguments, compiler, compiler_file, compiler_version, outputs, roots):
    """The key's text and the source paths the symbol file should record.
    `roots` are (name, folder) pairs, the longest folder first: a recorded path
    below one is keyed by the folder's length and the rest of the path."""
    lines = [FORMAT.decode().strip()]
    lines.append("compiler " + os.path.realpath(compiler) + " " + file_digest(compiler))
    if compiler_file:
        lines.append("compiler-file " + os.path.realpath(compiler_file) + " " + file_digest(compiler_file))
    lines.append("compiler-version " + compiler_version)
    for name in RUNTIME_VARIABLES:
        lines.append("env %s=%s" % (name, os.environ.get(name, "")))
    framework = framework_folder(compiler_file)
    if framework:
        corlib = os.path.join(framework, "mscorlib.dll")
        if os.path.exists(corlib):
            lines.append("corlib " + file_digest(corlib))
    lines.append("outputs " + " ".join(os.path.basename(path) for path in outputs))

    path_maps = []
    for argument in arguments:
        if argument.startswith("-pathmap:"):
            for pair in argument[len("-pathmap:"):].split(","):
                source, _, target = pair.partition("=")
                if not source or not target:
                    raise Uncacheable()
                path_maps.append((source, target))

    recorded = []
    for argument in arguments:
        if argument.startswith("@"):
            raise Uncacheable()
        if argument.startswith("-pathmap:"):
            # Its effect is the recorded paths of the sources below, keyed
            # there; the checkout's path it names is not.
            lines.append("-pathmap " + ",".join(target for _, target in path_maps))
        elif argument.startswith("-out:"):
            lines.append("-out:" + os.path.basename(argument[len("-out:"):]))
        elif argument.startswith(("-r:", "-reference:")):
            for name in argument.split(":", 1)[1].split(","):
                path = name
                if os.sep not in name and framework:
                    path = os.path.join(framework, name)
                if not os.path.isfile(path):
                    raise Uncacheable()
                lines.append("-r:" + os.path.basename(name) + " " + file_digest(path))
        elif argument.startswith(FILE_OPTIONS):
            option, _, value = argument.partition(":")
            path = value.split(",", 1)[0]
            if not os.path.isfile(path):
                raise Uncacheable()
            lines.append(option + ":" + value[len(path):] + " " + file_digest(path))
        elif argument in PLAIN_OPTIONS or argument.startswith(VALUE_OPTIONS):
            lines.append(argument)
        elif argument.startswith("-"):
            raise Uncacheable()
        else:
            path = os.path.abspath(argument)
            if not os.path.isfile(path):
                raise Uncacheable()
            name = path
            for source, target in path_maps:
                if path.startswith(source):
                    name = target + path[len(source):]
                    break
            recorded.append(name)
            for root_name, root in roots:
                if name.startswith(root + os.sep):
                    name = "%s:%d:%s" % (root_name, len(root.encode("utf-8")), name[len(root):])
                    break
            lines.append("source " + name + " " + file_digest(path))
    return "\n".join(lines) + "\n", recorded


def read_entry(path, count):
    """The parts of an entry (outputs, then messages) and the roots it was
    stored with, or None when it is missing, partial or damaged."""
    try:
        with open(path, "rb") as stream:
            data = stream.read()
    except OSError:
        return None
    if not data.startswith(FORMAT):
        return None
    header_end = data.find(b"\n", len(FORMAT))
    if header_end < 0:
        return None
    try:
        header = json.loads(data[len(FORMAT):header_end].decode("utf-8"))
        sizes = [int(part["size"]) for part in header["parts"]]
        digests = [str(part["sha256"]) for part in header["parts"]]
        stored_roots = {str(name): str(root) for name, root in header["roots"].items()}
    except (ValueError, KeyError, TypeError, AttributeError, UnicodeDecodeError):
        return None
    if len(sizes) != count + 1 or any(size < 0 for size in sizes):
        return None
    offset = header_end + 1
    if offset + sum(sizes) != len(data):
        return None
    parts = []
    for size, digest in zip(sizes, digests):
        part = data[offset:offset + size]
        offset += size
        if hashlib.sha256(part).hexdigest() != digest:
            return None
        parts.append(part)
    return parts, stored_roots


def write_atomically(path, data, mode=None):
    folder = os.path.dirname(path) or "."
    handle, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
        if mode is not None:
            os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def store_entry(path, parts, roots):
    header = {"parts": [{"size": len(part), "sha256": hashlib.sha256(part).hexdigest()} for part in parts],
              "roots": dict(roots)}
    data = FORMAT + json.dumps(header).encode("utf-8") + b"\n" + b"".join(parts)
    write_atomically(path, data, 0o644)


def messages_to_store(text, roots):
    for placeholder, root in roots:
        text = text.replace(root, placeholder)
    return text


def messages_to_show(text, roots):
    for placeholder, root in roots:
        text = text.replace(placeholder, root)
    return text


def main(argv):
    outputs, compiler_file, compiler_version = [], None, ""
    source_root = build_root = None
    index = 0
    while index < len(argv) and argv[index] != "--":
        option = argv[index]
        value = argv[index + 1] if index + 1 < len(argv) else None
        if value is None:
            sys.stderr.write("managed-cache: %s needs a value\n" % option)
            return 2
        if option == "--output":
            outputs.append(value)
        elif option == "--compiler-file":
            compiler_file = value or None
        elif option == "--compiler-version":
            compiler_version = value
        elif option == "--source-root":
            source_root = value
        elif option == "--build-root":
            build_root = value
        else:
            sys.stderr.write("managed-cache: unknown option %s\n" % option)
            return 2
        index += 2
    command = argv[index + 1:]
    if not command or not outputs:
        sys.stderr.write("managed-cache: no compiler command or no output\n")
        return 2

    roots = []
    # The longer folder first: the build folder usually lies in the checkout.
    for name, root in sorted((("build", build_root), ("source", source_root)), key=lambda pair: -len(pair[1] or "")):
        if root:
            roots.append((name, os.path.abspath(root)))
    placeholders = [("\x00%s\x00" % name, root) for name, root in roots]

    key = entry = recorded = None
    if cache_enabled():
        try:
            text, recorded = describe(command[1:], command[0], compiler_file, compiler_version, outputs, roots)
            key = hashlib.sha256(text.encode("utf-8")).hexdigest()
        except (Uncacheable, OSError):
            key = None

    if key is not None:
        entry = os.path.join(cache_folder(), key[:2], key)
        found = read_entry(entry, len(outputs))
        restored = None
        if found is not None:
            parts, stored_roots = found
            restored = []
            for path, data in zip(outputs, parts):
                if path.endswith(".mdb"):
                    data = relocate_symbols(data, stored_roots, roots, recorded)
                    if data is None:
                        restored = None
                        break
                restored.append(data)
        if restored is not None:
            for path, data in zip(outputs, restored):
                os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
                write_atomically(path, data, 0o755 if path.endswith((".dll", ".exe")) else 0o644)
            try:
                os.utime(entry)
            except OSError:
                pass
            sys.stdout.write(messages_to_show(parts[-1].decode("utf-8", "replace"), placeholders))
            return 0

    for path in outputs:
        # A stale output must not pass for the result of a failed compile.
        try:
            os.unlink(path)
        except OSError:
            pass
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    import subprocess  # only a miss runs the compiler: a hit need not load it
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    messages = result.stdout.decode("utf-8", "replace")
    sys.stdout.write(messages)
    sys.stdout.flush()
    if result.returncode != 0 or key is None:
        return result.returncode
    try:
        parts = []
        for path in outputs:
            with open(path, "rb") as stream:
                parts.append(stream.read())
    except OSError:
        return result.returncode
    for path, data in zip(outputs, parts):
        if path.endswith(".mdb") and relocate_symbols(data, dict(roots), roots, recorded) is None:
            # The symbols name the sources otherwise than the key assumed: such
            # an entry could hand another checkout's paths to this one's traces.
            return result.returncode
    if not holds_no_root(outputs, parts, roots):
        return result.returncode
    parts.append(messages_to_store(messages, placeholders).encode("utf-8"))
    try:
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        store_entry(entry, parts, roots)
        evict_all(cache_folder(), max_size())
    except OSError as error:
        sys.stderr.write("managed-cache: could not store %s: %s\n" % (entry, error))
    return result.returncode


def evict_all(folder, bound):
    """Drops the entries used longest ago until the cache fits its bound."""
    entries = []
    total = 0
    now = time.time()
    for sub in os.listdir(folder):
        subfolder = os.path.join(folder, sub)
        if not os.path.isdir(subfolder):
            continue
        for name in os.listdir(subfolder):
            path = os.path.join(subfolder, name)
            try:
                status = os.stat(path)
            except OSError:
                continue
            if name.startswith("."):
                # A temporary file of a build that was killed; a live one is
                # far younger than an hour.
                if status.st_mtime < now - 3600:
                    try:
                        os.unlink(path)
                    except OSError:
                        pass
                continue
            entries.append((status.st_mtime, status.st_size, path))
            total += status.st_size
    entries.sort()
    for _, size, path in entries:
        if total <= bound:
            break
        try:
            os.unlink(path)
            total -= size
        except OSError:
            pass


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
