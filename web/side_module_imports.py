#!/usr/bin/env python3
"""Lists what WebAssembly side modules import from the main module (functions and
data of the C and C++ libraries), as the JSON list of symbols that the main
module exports for them: side_module_imports.py OUT MODULE..."""
import json
import sys

# Provided by the loader itself, not exported symbols.
LOADER = {"memory", "__indirect_function_table", "__memory_base", "__table_base",
          "__stack_pointer"}


def leb(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, at


def name(data, at):
    size, at = leb(data, at)
    return data[at:at + size].decode(), at + size


def imports(path):
    """(module, field) of every import, and the set of exported names."""
    data = open(path, "rb").read()
    found, exported = [], set()
    at = 8
    while at < len(data):
        section = data[at]
        size, at = leb(data, at + 1)
        end = at + size
        if section == 2:
            count, at = leb(data, at)
            for _ in range(count):
                module, at = name(data, at)
                field, at = name(data, at)
                kind = data[at]
                at += 1
                if kind == 0:
                    _, at = leb(data, at)
                elif kind == 1:
                    at += 1
                    flags, at = leb(data, at)
                    _, at = leb(data, at)
                    if flags & 1:
                        _, at = leb(data, at)
                elif kind == 2:
                    flags, at = leb(data, at)
                    _, at = leb(data, at)
                    if flags & 1:
                        _, at = leb(data, at)
                elif kind == 3:
                    at += 2
                else:
                    raise SystemExit(f"{path}: unknown import kind {kind}")
                found.append((module, field))
        elif section == 7:
            count, at = leb(data, at)
            for _ in range(count):
                field, at = name(data, at)
                exported.add(field)
                _, at = leb(data, at + 1)
        at = end
    return found, exported


def main():
    out, modules = sys.argv[1], sys.argv[2:]
    symbols = set()
    for path in modules:
        found, exported = imports(path)
        for module, field in found:
            # A weak definition of the module's own is imported too, so that the
            # main module could override it; it needs nothing from there.
            if field in exported:
                continue
            if module in ("env", "GOT.func", "GOT.mem") and field not in LOADER:
                symbols.add("_" + field)
    symbols.update({"_main", "_malloc", "_free"})
    with open(out, "w") as f:
        json.dump(sorted(symbols), f)


main()
