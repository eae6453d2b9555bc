#!/usr/bin/env python3
"""Checks that sources include only the components they may use, that every
declared dependency is used, and that test suites link downward only.

A file under src/<a>/ may include "<b>/..." when b is a itself or one of a's
dependencies, directly or through others: exactly what a links, so a header
that compiles by accident (the include path holds every component) cannot
hide a missing edge until a link fails, or let a lower layer reach into a
higher one. Files generated into <generated>/<a>/ are held to the same rule.

Each dependency a declares must be included by at least one of a's files
(sources or generated): an edge nothing uses still orders the build and
lifts a onto a higher floor, and hides which layer a really needs.

A component's floor is 0 when it depends on nothing, else one above its
highest dependency. Its test suite may link components on its own floor or
below, never one above: a suite that needs a higher component tests that
component's work and belongs to its suite. The same holds for what the
suite's files (tests/<component>/) include: a header of a component above
the suite's own is a fault even before anything links it.

The graph comes from the configured build (kuv_link_components() writes it),
one line per folder under src/ and per test suite with extra links:

    <name>: <linked component>...     its includes are checked
    tests <name>: <component>...      the extra links of <name>'s test suite
    unchecked: <name>...              not built in this configuration

Exit status 0 when every rule holds, 1 with one line per fault.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = {".hpp", ".h", ".cpp", ".inc", ".def"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def read_graph(path):
    deps, tests, unchecked = {}, {}, set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, rest = line.partition(":")
            if not sep or not name.strip():
                sys.exit(f"{path}:{number}: expected '<name>: <dependency>...'")
            name = name.strip()
            if name == "unchecked":
                unchecked.update(rest.split())
            elif name.startswith("tests "):
                tests[name.split(None, 1)[1]] = rest.split()
            else:
                deps[name] = rest.split()
    return deps, tests, unchecked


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


def floors(deps):
    """Every node's floor: 0 without dependencies, else one above the highest
    of them (a dependency on a cycle, reported apart, counts as floor 0)."""
    result = {}

    def floor(node, path):
        if node in result:
            return result[node]
        if node in path:
            return 0
        path.add(node)
        below = [floor(d, path) for d in deps.get(node, ())]
        path.discard(node)
        result[node] = 1 + max(below) if below else 0
        return result[node]

    for node in deps:
        floor(node, set())
    return result


def source_files(folder):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for filename in sorted(filenames):
            if os.path.splitext(filename)[1] in SOURCE_SUFFIXES:
                yield os.path.join(dirpath, filename)


def component_includes(folder):
    """(path, line number, included text, included component) of every
    include of a component's header ("<component>/...") under folder."""
    for path in source_files(folder):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if match and "/" in match.group(1):
                    yield path, number, match.group(1), match.group(1).split("/", 1)[0]


def check(graph_path, roots, tests_root=None):
    """Returns the faults found under the given roots (src/ and generated dirs)
    and in the test suites' folders under tests_root."""
    deps, tests, unchecked = read_graph(graph_path)
    reach = closures(deps)
    faults = []
    used = {name: set() for name in deps}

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
            for path, number, included, target in component_includes(folder):
                used[owner].add(target)
                if target in known and target not in allowed:
                    shown = f"{shown_root}/{os.path.relpath(path, root)}"
                    faults.append(f'{shown}:{number}: includes "{included}" but '
                                  f"{owner} does not depend on {target} "
                                  f"(missing edge {owner} -> {target})")

    for owner in sorted(deps):
        for dep in sorted(set(deps[owner]) - used[owner]):
            faults.append(f"{owner} depends on {dep}, but none of its files includes "
                          f"{dep} (unused edge {owner} -> {dep})")

    floor = floors(deps)
    for tested in sorted(tests):
        for link in tests[tested]:
            if link in floor and tested in floor and floor[link] > floor[tested]:
                faults.append(f"tests of {tested} link {link}, which is above {tested} "
                              f"(floor {floor[link]} over {floor[tested]})")
    if tests_root and os.path.isdir(tests_root):
        faults += upward_test_includes(tests_root, floor)
    return faults


def upward_test_includes(tests_root, floor):
    """Includes of the suites' files (tests/<component>/) of a component above
    the suite's own; folders that are no component (shared helpers, node
    suites) are not suites and are skipped."""
    faults = []
    shown_root = os.path.basename(os.path.normpath(tests_root))
    for suite in sorted(os.listdir(tests_root)):
        folder = os.path.join(tests_root, suite)
        if not os.path.isdir(folder) or suite not in floor:
            continue
        for path, number, included, target in component_includes(folder):
            if target in floor and floor[target] > floor[suite]:
                shown = f"{shown_root}/{os.path.relpath(path, tests_root)}"
                faults.append(f'{shown}:{number}: the tests of {suite} include '
                              f'"{included}", which is above {suite} '
                              f"(floor {floor[target]} over {floor[suite]})")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--graph", required=True, help="the graph the configured build wrote")
    parser.add_argument("--src", required=True, help="the folder holding one folder per component")
    parser.add_argument("--generated", help="the folder of generated sources, if any")
    parser.add_argument("--tests", help="the folder holding one folder per component's suite")
    args = parser.parse_args()
    roots = [args.src] + ([args.generated] if args.generated else [])
    faults = check(args.graph, roots, args.tests)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} fault(s)")
        return 1
    print("layering: every include is of a component its folder depends on, every declared "
          "dependency is included, and every test suite links and includes downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
