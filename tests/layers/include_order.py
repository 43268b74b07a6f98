#!/usr/bin/env python3
"""Fails on any #include "..." of base/, wire/, driver/ or server/ that
reaches upwards, or across from one program into the other.

Usage: include_order.py SOURCE_DIR

Every file belongs to a layer; a layer includes only itself and the layers
it lists below. A file that falls in no layer fails too, so a new folder
has to be placed in the order before it builds a test run.
"""

import fnmatch
import os
import re
import sys

# What both programs stand on, at the top of the tree: the generic
# machinery (base/), then the protocol's codec (wire/), which knows no
# socket and no ODBC handle.
SHARED = {
    "base": [],
    "wire": ["base"],
}
WIRE = ["base", "wire"]

# The driver, from the ground up: each folder and the folders it may include.
# resources holds data only (dialog templates, socket error texts), so the
# platform's dialogs stand on it. The transport carries frames of the
# codec; the exchange sends a request over it and maps the outcome to ODBC.
# info and setup are one tier: neither includes the other.
CORE = ["base", "core"]
LOW = CORE + ["resources", "platform"]
VALUES = LOW + WIRE + ["transport", "exchange", "types"]
OBJECTS = VALUES + ["connect", "statements"]
DRIVER = {
    "core": ["base"],
    "resources": CORE,
    "platform": CORE + ["resources"],
    "transport": LOW + WIRE,
    "exchange": LOW + WIRE + ["transport"],
    "types": LOW + WIRE,
    "connect": VALUES,
    "statements": VALUES + ["connect"],
    "info": OBJECTS,
    "setup": OBJECTS,
    "entry": OBJECTS + ["info", "setup"],
    # The wide entry points of libvordodbcw.so: they convert texts and call
    # the same functions as the narrow entries, whose header they share.
    "wide": OBJECTS + ["info", "setup", "entry"],
}

# vordad, from the ground up. It stands on the shared codec (WIRE) and on
# nothing of the driver. Its ground is what every part of it reads: the
# command-line options, the log and the error record with its named states
# (errors/). Values sit under the backend interface, which the concrete
# backends implement; the catalogue and the logins use the interface; the
# escape clauses stand on its dialect and the shared lexemes; a session uses
# all of these but no concrete backend, which only the root (main, the
# listener) picks.
SERVER_BASE = WIRE + ["server/base"]
SERVER = {
    "server/base": WIRE,
    "server/values": SERVER_BASE,
    "server/backends": SERVER_BASE + ["server/values"],
    "server/backends/sqlite": SERVER_BASE + ["server/values", "server/backends"],
    "server/backends/postgres": SERVER_BASE + ["server/values", "server/backends"],
    "server/catalog": SERVER_BASE + ["server/values", "server/backends"],
    "server/auth": SERVER_BASE + ["server/values", "server/backends"],
    "server/escapes": SERVER_BASE + ["server/values", "server/backends"],
    "server/session": SERVER_BASE + ["server/values", "server/backends", "server/catalog", "server/auth",
                                     "server/escapes"],
    "server": SERVER_BASE + ["server/values", "server/backends", "server/backends/sqlite",
                             "server/backends/postgres", "server/catalog", "server/auth", "server/escapes",
                             "server/session"],
}

# Which server layer a file is in: the first pattern that matches its path.
SERVER_FILES = [
    ("server/options.*", "server/base"),
    ("server/server_log.*", "server/base"),
    ("server/errors/*", "server/base"),
    ("server/backends/sqlite/*", "server/backends/sqlite"),
    ("server/backends/postgres/*", "server/backends/postgres"),
    ("server/backends/*", "server/backends"),
    ("server/values/*", "server/values"),
    ("server/catalog/*", "server/catalog"),
    ("server/auth/*", "server/auth"),
    ("server/escapes/*", "server/escapes"),
    ("server/session/*", "server/session"),
    ("server/*", "server"),
]

ALLOWED = dict(SHARED)
ALLOWED.update(DRIVER)
ALLOWED.update(SERVER)

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    """The layer of a path relative to the source directory, or None."""
    parts = path.split("/")
    if parts[0] in SHARED:
        return parts[0] if len(parts) == 2 else None
    if parts[0] == "driver":
        return parts[1] if len(parts) > 2 and parts[1] in DRIVER else None
    if parts[0] == "server":
        for pattern, layer in SERVER_FILES:
            if fnmatch.fnmatch(path, pattern) and "/" not in path[len(pattern.rstrip("*")):]:
                return layer
    return None


def resolve(source, path, name):
    """Where the compiler finds name from path: its own folder, then the
    include roots of its program (driver/ or server/), then the top of the
    tree, where base/ and wire/ are found."""
    roots = [os.path.dirname(path)]
    top = path.split("/")[0]
    if top in ("driver", "server"):
        roots.append(top)
    roots.append("")
    for root in roots:
        candidate = os.path.normpath(os.path.join(root, name))
        if os.path.isfile(os.path.join(source, candidate)):
            return candidate
    return None


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    source = sys.argv[1]
    faults = []
    checked = 0
    for top in ("base", "wire", "driver", "server"):
        for folder, _, names in os.walk(os.path.join(source, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), source)
                layer = layer_of(path)
                if layer is None:
                    faults.append(f"{path}: in no layer of the include order (tests/layers/include_order.py)")
                    continue
                with open(os.path.join(source, path), encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        checked += 1
                        target = resolve(source, path, match.group(1))
                        if target is None:
                            faults.append(f"{path}:{number}: \"{match.group(1)}\" is not a file of the tree")
                            continue
                        to = layer_of(target)
                        if to != layer and to not in ALLOWED[layer]:
                            faults.append(f"{path}:{number}: {layer} may not include {to} "
                                          f"(\"{match.group(1)}\")")
    for fault in faults:
        print(fault)
    print(f"{checked} includes checked, {len(faults)} against the order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
