// The rename application: a map from bindings to new names written into
// resolved modules. Results are compared with the expected source's tree,
// identifiers by text (the expected source is not resolved).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kuv_transforms_base/rename/ops.hpp"
#include "resolve_util.hpp"

namespace kuv_transforms_base_test::rename_ops_cases {
namespace {

using kuv_common::InternedStr;
using kuv_transforms_base::rename::rename_with_config;
using kuv_transforms_base::rename::RenameConfig;
using kuv_transforms_base::rename::RenameMap;

// Every resolved binding of each named text goes to the new text.
RenameMap map_names(Resolved& r, const std::map<std::string, std::string>& names) {
  // Gathers each identifier occurrence with its context, then keeps those the resolver tied to a
  // binding. Keys pair text with context, so repeated uses of one binding write the same entry
  // again, while two bindings that share a text get an entry each, both with the same new name.
  IdentLog log;
  kuv_visit::visit_with(r.module(), log);
  RenameMap map;
  for (const auto& e : log.entries) {
    auto it = names.find(e.name);
    // An identifier with the empty context was tied to nothing, and one with the unresolved
    // context has no declaration in the module. Neither is a binding, so neither may enter the
    // map, even when its text is listed.
    if (it == names.end() || e.ctxt == HygieneContext::empty() || e.ctxt == r.unresolved_ctxt())
      continue;
    map[kuv_ast::IdentKey(InternedStr(e.name), e.ctxt)] = InternedStr(it->second);
  }
  return map;
}

// Rewrites the body of `r` in place, so a caller that needs the old tree must copy it first.
void apply_map(Resolved& r, const RenameMap& map, RenameConfig config = {}) {
  auto op = rename_with_config(map, config);
  op.visit_mut_module_items(r.module().body);
}

// `names` goes from old text to new text; left empty, it yields an empty map, and the case then
// shows what the configuration does by itself.
struct Case {
  const char* source;
  std::map<std::string, std::string> names;
  const char* expected;
};

void check(const Case& c, RenameConfig config = {}) {
  SCOPED_TRACE(c.source);
  Resolved r(c.source);
  auto expected = parse_module(c.expected);
  // Returning quietly hides nothing: parse_module has already recorded a test failure for
  // whichever source did not parse.
  if (!r.ok() || !expected) return;
  apply_map(r, map_names(r, c.names), config);
  // Has to be in place before the comparison: identifiers left alone in `r` still carry resolver
  // contexts, while `expected` was only parsed, so comparing contexts would fail on equal text.
  kuv_ast::EqIgnoreCtxtScope by_text;
  EXPECT_TRUE(kuv_ast::eq_ignore_span(r.module(), *expected))
      << "got      " << kuv_ast::to_json(r.module()) << "\nexpected " << c.expected;
}

// A shorthand stands for both a key and a use, so renaming has to split it: with a->a1, `{ a }`
// becomes `{ a: a1 }`, and an import or export specifier gains an `as`. Plain keys, member names,
// type names and enum members stay, but computed keys follow the binding.
TEST(RenameOps, KeysAndOutsideNamesKeepTheirText) {
  const Case cases[] = {
      {"let a = 1; const o = { a };", {{"a", "a1"}}, "let a1 = 1; const o = { a: a1 };"},
      {"let o = {}; const { a } = o;", {{"a", "a1"}}, "let o = {}; const { a: a1 } = o;"},
      {"let o = {}; const { a = 1 } = o;", {{"a", "a1"}}, "let o = {}; const { a: a1 = 1 } = o;"},
      {"let a = 1; let o = {}; o.a; o[a]; ({ a: 1 }); ({ a() {} }); class K { a() {} }",
       {{"a", "a1"}},
       "let a1 = 1; let o = {}; o.a; o[a1]; ({ a: 1 }); ({ a() {} }); class K { a() {} }"},
      {"let a = 1; class K extends B { m(): number { return super.a + super[a]; } }",
       {{"a", "a1"}},
       "let a1 = 1; class K extends B { m(): number { return super.a + super[a1]; } }"},
      {"let a = 1; let o = { [a]: a, b: a };",
       {{"a", "a1"}},
       "let a1 = 1; let o = { [a1]: a1, b: a1 };"},
      {"import { a } from \"m\"; a;", {{"a", "a1"}}, "import { a as a1 } from \"m\"; a1;"},
      {"import { x as a } from \"m\"; a;", {{"a", "a1"}}, "import { x as a1 } from \"m\"; a1;"},
      {"import a, * as b from \"m\"; a; b;",
       {{"a", "a1"}, {"b", "b1"}},
       "import a1, * as b1 from \"m\"; a1; b1;"},
      {"let a = 1; export { a };", {{"a", "a1"}}, "let a1 = 1; export { a1 as a };"},
      {"let a = 1; export { a as b };", {{"a", "a1"}}, "let a1 = 1; export { a1 as b };"},
      {"let a = 1; export { a } from \"m\";",
       {{"a", "a1"}},
       "let a1 = 1; export { a } from \"m\";"},
      {"type a = number; let a: a = 1; interface I { a: a }",
       {{"a", "a1"}},
       "type a = number; let a1: a = 1; interface I { a: a }"},
      {"enum E { A } E.A;", {{"E", "E1"}, {"A", "A1"}}, "enum E1 { A } E1.A;"},
  };
  for (const Case& c : cases) check(c);
}

// The export list directly follows its declaration, ahead of `g();`. The last two rows rename
// something other than the exported binding, and there the `export` keyword stays where it was.
TEST(RenameOps, ExportedDeclarationsBecomePlainWithAnExportList) {
  const Case cases[] = {
      {"export function f() {} g();", {{"f", "f1"}}, "function f1() {} export { f1 as f }; g();"},
      {"export class C {} g();", {{"C", "C1"}}, "class C1 {} export { C1 as C }; g();"},
      {"let o = {}; export const { a, b: [c] } = o;",
       {{"a", "a1"}, {"c", "c1"}},
       "let o = {}; const { a: a1, b: [c1] } = o; export { a1 as a, c1 as c };"},
      {"export const a = 1, b = 2;",
       {{"a", "a1"}, {"b", "b1"}},
       "const a1 = 1, b1 = 2; export { a1 as a, b1 as b };"},
      {"let o = {}; export const { a = 1 } = o;",
       {{"a", "a1"}},
       "let o = {}; const { a: a1 = 1 } = o; export { a1 as a };"},
      {"let x = 1; export const a = x;", {{"x", "x1"}}, "let x1 = 1; export const a = x1;"},
      {"export function f(a: number): number { return a; }",
       {{"a", "a1"}},
       "export function f(a1: number): number { return a1; }"},
  };
  for (const Case& c : cases) check(c);
}

TEST(RenameOps, KeepClassNames) {
  RenameConfig keep{.keep_class_names = true};
  // The class expression keeps `C` as its own name while the new `let` binding and the uses
  // outside take `C1`.
  check({"class C {} new C();", {{"C", "C1"}}, "let C1 = class C {}; new C1();"}, keep);
  // Nothing is renamed here, yet the declaration still turns into a `let`: the option alone causes
  // that rewrite.
  check({"class C {}", {}, "let C = class C {};"}, keep);
  check({"const D = class C {};", {{"C", "C1"}}, "const D = class C {};"}, keep);
  // An exported class takes the export list form instead, so its own name does change even with
  // the option on.
  check({"export class C {}", {{"C", "C1"}}, "class C1 {} export { C1 as C };"}, keep);
  // Off, a class expression's own name is renamed like any binding.
  check({"const D = class C { m(): C { return C; } };",
         {{"C", "C1"}},
         "const D = class C1 { m(): C { return C1; } };"});
}

TEST(RenameOps, ContextsAfterRenaming) {
  Resolved r("let a = 1; let b = a;");
  ASSERT_TRUE(r.ok());
  // `a` keeps its own text: untouched, context included; `b` is renamed
  // and left without context.
  apply_map(r, map_names(r, {{"a", "a"}, {"b", "b1"}}));
  IdentLog log;
  kuv_visit::visit_with(r.module(), log);
  // Sorting by source position makes the indexes below stand for the declaration of `a`, the
  // declaration of `b` and the use of `a`, in that order.
  log.sort();
  ASSERT_EQ(log.entries.size(), 3u);
  EXPECT_EQ(log.entries[0].name, "a");
  EXPECT_NE(log.entries[0].ctxt, HygieneContext::empty());
  EXPECT_EQ(log.entries[1].name, "b1");
  EXPECT_EQ(log.entries[1].ctxt, HygieneContext::empty());
  // The use still shares the declaration's context, so both remain one binding.
  EXPECT_EQ(log.entries[2].ctxt, log.entries[0].ctxt);

  // An empty map changes nothing at all.
  Resolved same("let a = 1; export { a };");
  ASSERT_TRUE(same.ok());
  // Copied beforehand because apply_map edits the module in place. The check below uses plain
  // `==`, not the span-ignoring comparison of the other tests.
  kuv_ast::Module before = same.module();
  apply_map(same, RenameMap{});
  EXPECT_TRUE(before == same.module());
}

}  // namespace
}  // namespace kuv_transforms_base_test::rename_ops_cases
