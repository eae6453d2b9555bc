// Nullable: `T | null` as an annotation's type, or as the return type of a
// function type that is one, becomes `Nullable<T>` (printed `T?`).
#include "kuv_transforms/nullable.hpp"

#include <gtest/gtest.h>

#include <string>

#include "module_pass_util.hpp"

namespace kuv_transforms_test {
namespace {

PassRun nullable() {
  return pass_run<kuv_transforms::Nullable>([] { return kuv_transforms::Nullable(); });
}

// Both chains build it without settings.
KUV_PASS_GOLDEN_SUITE(NullableGolden, pass_suite("nullable", {{".kt", nullable()}}))

// The reference names left in the module, in walk order: the printer prints
// some unions with `null` as nullable types by itself, the tree does not lie.
std::string refs_after(std::string_view source) {
  struct Refs : kuv_visit::Visit<Refs> {
    std::string out;
    void visit_ts_type_ref(const kuv_ast::TsTypeRef& r) {
      out += std::get<kuv_ast::Ident>(r.type_name.base()).sym.str() + " ";
      kuv_visit::visit_ts_type_ref(*this, r);
    }
    void visit_ts_union_type(const kuv_ast::TsUnionType& u) {
      out += "union ";
      kuv_visit::visit_ts_union_type(*this, u);
    }
  };
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
  if (!parsed.module) return parsed.err;
  if (auto failed = nullable()(*parsed.module)) return *failed;
  Refs refs;
  kuv_visit::visit_with(*parsed.module, refs);
  return refs.out;
}

TEST(Nullable, RewritesTwoMemberUnionsWithNullOnly) {
  struct Case {
    const char* source;
    const char* refs;
  };
  const Case cases[] = {
      {"let a: string | null;", "Nullable "},
      {"let a: null | Foo;", "Nullable Foo "},
      {"let a: string | number | null;", "union "},
      {"let a: string | undefined;", "union "},
      {"let a: null | null;", "union "},
      {"let a: string & null;", ""},
      {"function f(): Foo | null { return null; }", "Nullable Foo "},
      {"let cb: () => string | null;", "Nullable "},
      {"let c: new () => A | null;", "union A "},
      {"let xs: Array<string | null>;", "Array union "},
      {"let p: (x: string | null) => void;", "union "},
      {"interface I { a: string | null }", "Nullable "},
      {"type T = { a: Foo | null };", "Nullable Foo "},
      {"class C { a: Foo | null = null; }", "Nullable Foo "},
      {"interface M { [k: string]: Foo | null }", "Nullable Foo "},
      {"class D { [k: string]: Foo | null; }", "Nullable Foo "},
      {"const v = x as (y: Foo | null) => void;", "Nullable Foo "},
  };
  for (const Case& c : cases) EXPECT_EQ(refs_after(c.source), c.refs) << c.source;
}

}  // namespace
}  // namespace kuv_transforms_test
