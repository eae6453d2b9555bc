#!/usr/bin/env python3
"""The generator-time checks on the schema's tags: the skip sets derived from
the tags must be exactly the expected ones, and malformed enum or tag lines
stop the schema loader."""

import os
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "src", "kuv_visit"))
sys.path.insert(0, os.path.join(ROOT, "src", "kuv_ast", "schema"))
import ast_schema  # noqa: E402
import gen_visit  # noqa: E402


def write_temp(text):
    fd, path = tempfile.mkstemp(suffix=".txt")
    with os.fdopen(fd, "w") as fh:
        fh.write(text)
    return path


class SkipSetCheck(unittest.TestCase):
    def setUp(self):
        self.model = gen_visit.load_model()
        self.expected = gen_visit.read_skip_sets()

    def check_with(self, sets):
        text = "".join(f"{name}:\n  " + " ".join(members) + "\n" for name, members in sets.items())
        path = write_temp(text)
        try:
            gen_visit.check_skip_sets(self.model, path)
        finally:
            os.unlink(path)

    def failure(self, sets):
        with self.assertRaises(SystemExit) as ctx:
            self.check_with(sets)
        return str(ctx.exception.code)

    def test_schema_tags_give_the_expected_sets(self):
        gen_visit.check_skip_sets(self.model)
        self.assertEqual(len(self.expected["all_types"]), 34)
        self.assertEqual(len(self.expected["type_entries"]), 8)

    def test_a_member_not_tagged_is_named(self):
        sets = dict(self.expected)
        sets["type_entries"] = sets["type_entries"] + ["ts_mapped_type"]
        msg = self.failure(sets)
        self.assertIn("type_entries: expected, but not tagged `type_entry`", msg)
        self.assertIn("ts_mapped_type", msg)

    def test_a_tagged_node_not_expected_is_named(self):
        sets = dict(self.expected)
        sets["all_types"] = [b for b in sets["all_types"] if b != "accessibility"]
        msg = self.failure(sets)
        self.assertIn("all_types: tagged `type` in the schema, but not expected: accessibility", msg)

    def test_a_tag_dropped_from_the_schema_is_caught(self):
        self.model.skip_type_entries.remove("ts_module_ref")
        with self.assertRaises(SystemExit) as ctx:
            gen_visit.check_skip_sets(self.model)
        self.assertIn("ts_module_ref", str(ctx.exception.code))

    def test_missing_or_unknown_sets_and_repeats(self):
        self.assertIn("all_types: missing", self.failure({"type_entries": self.expected["type_entries"]}))
        sets = dict(self.expected)
        sets["more_types"] = ["ts_type"]
        self.assertIn("more_types: not a skip set", self.failure(sets))
        sets = dict(self.expected)
        sets["type_entries"] = sets["type_entries"] + ["ts_type"]
        self.assertIn("listed twice: ts_type", self.failure(sets))


class SchemaLines(unittest.TestCase):
    def load(self, text):
        path = write_temp(text)
        try:
            return ast_schema.load(path)
        finally:
            os.unlink(path)

    def test_enum_variants_with_texts_precedences_and_json(self):
        m = self.load('enum Op debug walked\n  Or "||" prec=1 short_circuit  # a comment\n'
                      '  Hash "#" prec=2\n  Yes "true" prec=3 json=true\n')
        e = m.by_name["Op"]
        self.assertEqual([v.name for v in e.variants], ["Or", "Hash", "Yes"])
        self.assertEqual([v.text for v in e.variants], ["||", "#", "true"])
        self.assertEqual([v.prec for v in e.variants], [1, 2, 3])
        self.assertEqual(e.json, ['"||"', '"#"', "true"])
        self.assertEqual(e.tags, {"debug", "walked"})
        self.assertTrue(e.variants[0].short_circuit and not e.variants[1].short_circuit)

    def test_bad_lines_are_refused(self):
        bad = {
            "precedence on some variants only": 'enum Op\n  A "a" prec=1\n  B "b"\n',
            "unknown tag": 'enum Op shiny\n  A "a"\n',
            "unknown variant option": 'enum Op\n  A "a" fast\n',
            "duplicate text": 'enum Op\n  A "a"\n  B "a"\n',
            "unterminated text": 'enum Op\n  A "a\n',
            "scope_body without scope": 'record R "R"\n  span SourceSpan\n  body list R scope_body\n',
            "scope on a union": 'record R "R"\n  span SourceSpan\nunion U scope=Block\n  R R\n',
        }
        for what, text in bad.items():
            with self.subTest(what), self.assertRaises(ast_schema.SchemaError):
                self.load(text)


if __name__ == "__main__":
    unittest.main()
