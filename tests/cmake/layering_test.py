"""The layering check on fixture trees: every planted fault is reported with
its file, line and missing edge (or its unused edge, or its upward test
link), and nothing else is."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "cmake", "check_layering.py")
FIXTURE = os.path.join(HERE, "layering")
OK = ["layering: every include is of a component its folder depends on, every declared "
      "dependency is included, and every test suite links and includes downward"]


def run(graph, src, generated=None, tests=None):
    command = [sys.executable, SCRIPT, "--graph", graph, "--src", src]
    if generated:
        command += ["--generated", generated]
    if tests:
        command += ["--tests", tests]
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    return done.returncode, done.stdout.splitlines()


def write_tree(root, files):
    for path, text in files.items():
        path = os.path.join(root, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class LayeringTest(unittest.TestCase):
    def test_fixture_tree_reports_each_planted_fault(self):
        # Allowed there and so not reported: a component's own headers, a
        # dependency's dependency (host -> low), angle-bracket includes,
        # includes of folders that are no component, and anything in the
        # unchecked folder; a suite linking a component below its own.
        code, lines = run(os.path.join(FIXTURE, "components.graph"),
                          os.path.join(FIXTURE, "src"), os.path.join(FIXTURE, "generated"),
                          os.path.join(FIXTURE, "tests"))
        self.assertEqual(lines, [
            'src/low/low.hpp:5: includes "high/high.hpp" but low does not depend on high'
            " (missing edge low -> high)",
            'src/mid/passes.def:2: includes "host/host.hpp" but mid does not depend on host'
            " (missing edge mid -> host)",
            "src/stray: not a declared component, so nothing says what it may include",
            'generated/mid/mid_gen.hpp:4: includes "high/high.hpp" but mid does not depend on'
            " high (missing edge mid -> high)",
            "host depends on mid, but none of its files includes mid (unused edge host -> mid)",
            "tests of low link high, which is above low (floor 2 over 0)",
            'tests/mid/mid_test.cpp:3: the tests of mid include "host/host.hpp", which is above'
            " mid (floor 3 over 1)",
            "layering: 7 fault(s)",
        ])
        self.assertEqual(code, 1)

    def test_small_trees(self):
        cases = [
            ("a cycle between components is a fault even when every include is allowed",
             "a: b\nb: c\nc: a\n", {"src/a/a.hpp": '#include "b/b.hpp"\n#include "c/c.hpp"\n',
                                   "src/b/b.hpp": '#include "c/c.hpp"\n',
                                   "src/c/c.hpp": '#include "a/a.hpp"\n'},
             1, ["a and b depend on each other", "a and c depend on each other",
                 "b and c depend on each other", "layering: 3 fault(s)"]),
            ("includes along the declared edges pass",
             "a:\nb: a\n", {"src/a/a.hpp": "", "src/b/b.inc": '#include "a/a.hpp"\n'},
             0, OK),
            ("an edge that only a generated file uses is used",
             "a:\nb: a\n", {"src/a/a.hpp": "", "src/b/b.cpp": "",
                            "generated/b/b_gen.hpp": '#include "a/a.hpp"\n'},
             0, OK),
            ("an edge that no file uses is a fault, even when a dependency includes it",
             "a:\nb: a\nc: b a\n", {"src/a/a.hpp": "", "src/b/b.hpp": '#include "a/a.hpp"\n',
                                      "src/c/c.cpp": '#include "b/b.hpp"\n'},
             1, ["c depends on a, but none of its files includes a (unused edge c -> a)",
                 "layering: 1 fault(s)"]),
            ("a suite may link components on its floor or below, not above",
             "a:\nb: a\nc: a\nd: c\ntests b: a c\ntests c: d\n",
             {"src/a/a.hpp": "", "src/b/b.hpp": '#include "a/a.hpp"\n',
              "src/c/c.hpp": '#include "a/a.hpp"\n', "src/d/d.hpp": '#include "c/c.hpp"\n'},
             1, ["tests of c link d, which is above c (floor 2 over 1)", "layering: 1 fault(s)"]),
            ("a folder linking nothing may include only itself",
             "a:\nhost:\n", {"src/host/host.cpp": '#include "host/x.hpp"\n#include "a/a.hpp"\n'},
             1, ['src/host/host.cpp:2: includes "a/a.hpp" but host does not depend on a'
                 " (missing edge host -> a)", "layering: 1 fault(s)"]),
        ]
        for name, graph, files, want_code, want_lines in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {"graph": graph, **files})
                code, lines = run(os.path.join(root, "graph"), os.path.join(root, "src"),
                                  os.path.join(root, "generated"))
                self.assertEqual(lines, want_lines)
                self.assertEqual(code, want_code)


if __name__ == "__main__":
    unittest.main()
