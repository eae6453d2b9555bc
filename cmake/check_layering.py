#!/usr/bin/env python3
"""Checks that sources include only the components they may use.

A file under src/<a>/ may include "<b>/..." when b is a itself or one of a's
dependencies, directly or through others: exactly what a links, so a header
that compiles by accident (the include path holds every component) cannot
hide a missing edge until a link fails, or let a lower layer reach into a
higher one. Files generated into <generated>/<a>/ are held to the same rule.

The graph comes from the configured build (kuv_link_components() writes it),
one line per folder under src/:

    <name>: <linked component>...     its includes are checked
    unchecked: <name>...              not built in this configuration

Exit status 0 when every include is allowed, 1 with one line per fault.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = {".hpp", ".h", ".cpp", ".inc", ".def"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def read_graph(path):
    deps, unchecked = {}, set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, rest = line.partition(":")
            if not sep or not name.strip():
                sys.exit(f"{path}:{number}: expected '<name>: <dependency>...'")
            if name.strip() == "unchecked":
                unchecked.update(rest.split())
            else:
                deps[name.strip()] = rest.split()
    return deps, unchecked


def closures(deps):
    """Every node's transitive dependencies (itself excluded unless on a cycle)."""
    result = {}
    for start in deps:
        seen, stack = set(), list(deps[start])
        while stack:
            node = stack.pop()
            if node not in seen:
                seen.add(node)
                stack.extend(deps.get(node, ()))
        result[start] = seen
    return result


def source_files(folder):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for filename in sorted(filenames):
            if os.path.splitext(filename)[1] in SOURCE_SUFFIXES:
                yield os.path.join(dirpath, filename)


def check(graph_path, roots):
    """Returns the faults found under the given roots (src/ and generated dirs)."""
    deps, unchecked = read_graph(graph_path)
    reach = closures(deps)
    faults = []

    # Components may be declared in any order, so nothing else stops two of
    # them from depending on each other.
    for a in sorted(deps):
        for b in sorted(reach[a]):
            if a < b and b in deps and a in reach[b]:
                faults.append(f"{a} and {b} depend on each other")

    known = set(deps) | unchecked
    for root in roots:
        if not os.path.isdir(root):
            continue
        shown_root = os.path.basename(os.path.normpath(root))
        for owner in sorted(os.listdir(root)):
            folder = os.path.join(root, owner)
            if not os.path.isdir(folder) or owner in unchecked:
                continue
            if owner not in deps:
                faults.append(f"{shown_root}/{owner}: not a declared component, so nothing "
                              f"says what it may include")
                continue
            allowed = reach[owner] | {owner}
            for path in source_files(folder):
                shown = f"{shown_root}/{os.path.relpath(path, root)}"
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue
                        target = match.group(1).split("/", 1)[0]
                        if target in known and target not in allowed:
                            faults.append(f'{shown}:{number}: includes "{match.group(1)}" but '
                                          f"{owner} does not depend on {target} "
                                          f"(missing edge {owner} -> {target})")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--graph", required=True, help="the graph the configured build wrote")
    parser.add_argument("--src", required=True, help="the folder holding one folder per component")
    parser.add_argument("--generated", help="the folder of generated sources, if any")
    args = parser.parse_args()
    roots = [args.src] + ([args.generated] if args.generated else [])
    faults = check(args.graph, roots)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} fault(s)")
        return 1
    print("layering: every include is of a component its folder depends on")
    return 0


if __name__ == "__main__":
    sys.exit(main())
