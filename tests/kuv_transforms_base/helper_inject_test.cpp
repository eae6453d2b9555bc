// The helper injection pass: where helpers go in a module, what inline and
// external records insert, and the contexts that the marker gives helper
// code.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helpers_seam.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/helpers/catalogue.hpp"
#include "kuv_transforms_base/helpers/inject.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_visit/combinators.hpp"
#include "kuv_visit/visit.hpp"
#include "resolve_util.hpp"

namespace {

using namespace kuv_ast;
using namespace kuv_transforms_base::helpers;
using kuv_common::HygieneContext;
using kuv_common::HygieneMark;

size_t known_index(std::string_view name) { return helper_index(name).value(); }

std::string outline_expr(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Lit:
      if (const auto* s = std::get_if<Str>(&std::get<Lit>(e.base()).base()))
        return "\"" + s->value.str() + "\"";
      return "<literal>";
    case Expr::Kind::Paren:
      return "(" + outline_expr(*std::get<ParenExpr>(e.base()).expr) + ")";
    case Expr::Kind::Ident:
      return std::get<Ident>(e.base()).sym.str();
    case Expr::Kind::Tpl:
      return "`...`";
    case Expr::Kind::Call: {
      const auto& call = std::get<CallExpr>(e.base());
      std::string args;
      for (const auto& a : call.args) args += (args.empty() ? "" : ", ") + outline_expr(*a.expr);
      switch (call.callee.kind()) {
        case Callee::Kind::Super:
          return "super(" + args + ")";
        case Callee::Kind::Import:
          return "import(" + args + ")";
        default:
          return outline_expr(*std::get<Box<Expr>>(call.callee.base())) + "(" + args + ")";
      }
    }
    default:
      return "<expression>";
  }
}

// One line per module item, enough to tell where the helpers went.
std::string outline_item(const ModuleItem& item) {
  if (const auto* decl = std::get_if<ModuleDecl>(&item.base())) {
    const auto* import = std::get_if<ImportDecl>(&decl->base());
    if (import == nullptr) return "<module declaration>";
    std::string out = "import ";
    for (const auto& specifier : import->specifiers) {
      if (const auto* d = std::get_if<ImportDefaultSpecifier>(&specifier.base()))
        out += d->local.sym.str();
      else
        out += "{...}";
      out += " from ";
    }
    return out + "\"" + import->src->value.str() + "\"";
  }
  const Stmt& s = std::get<Stmt>(item.base());
  if (const auto* es = std::get_if<ExprStmt>(&s.base())) return outline_expr(*es->expr) + ";";
  if (const auto* decl = std::get_if<Decl>(&s.base())) {
    if (const auto* fn = std::get_if<FnDecl>(&decl->base()))
      return "function " + fn->ident.sym.str();
    if (const auto* var = std::get_if<Box<VarDecl>>(&decl->base())) {
      std::string out = "var";
      for (const auto& d : (*var)->decls)
        out += " " + std::get<BindingIdent>(d.name.base()).id.sym.str();
      return out;
    }
  }
  return "<statement>";
}

std::vector<std::string> outline(const Module& m) {
  std::vector<std::string> out;
  for (const auto& item : m.body) out.push_back(outline_item(item));
  return out;
}

// Every identifier in walk order with its context.
struct Contexts : kuv_visit::Visit<Contexts> {
  std::vector<std::pair<std::string, HygieneContext>> seen;
  void visit_ident(const Ident& id) { seen.emplace_back(id.sym.str(), id.span.ctxt); }
};

// The contexts of one name's occurrences, in walk order: 'B' for the base
// context, '_' for the empty one, and a letter per other context, given in
// order of first appearance over all names.
class Signatures {
 public:
  template <class Node>
  Signatures(const Node& node, HygieneContext base) : base_(base) {
    kuv_visit::visit_with(node, contexts_);
  }
  std::string of(std::string_view name) {
    std::string out;
    for (const auto& [n, ctxt] : contexts_.seen) {
      char letter = ctxt == base_ ? 'B' : ctxt == HygieneContext::empty() ? '_' : letter_of(ctxt);
      if (n == name) out += letter;
    }
    return out;
  }

 private:
  char letter_of(HygieneContext c) {
    auto [it, fresh] = letters_.try_emplace(c.value, static_cast<char>('a' + letters_.size()));
    return it->second;
  }
  Contexts contexts_;
  HygieneContext base_;
  std::map<uint32_t, char> letters_;
};

class HelperInjection : public ::testing::Test {
 protected:
  Helpers record(bool external, std::initializer_list<std::string_view> used) {
    Helpers r(external);
    for (auto name : used) HelpersTestAccess::mark_used(r, known_index(name));
    return r;
  }
  std::optional<Module> run(std::string_view source, const Helpers& r) {
    auto m = kuv_transforms_base_test::parse_module(source);
    if (!m) return std::nullopt;
    HelpersScope scope(r);
    inject_helpers(HygieneMark::fresh()).visit_mut_module(*m);
    return m;
  }
  // Runs one marker over the node, as injection does for one statement.
  template <class Node>
  Signatures marked(Node& node) {
    Helpers r(false);
    Marker marker(r.mark().context());
    kuv_visit::visit_mut_with(node, marker);
    return Signatures(node, r.mark().context());
  }
  std::vector<std::string> injected(std::string_view source, const Helpers& r) {
    auto m = run(source, r);
    return m ? outline(*m) : std::vector<std::string>{"<no module>"};
  }

  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_{globals_};
};

// The prologue: string-literal statements and `super(...)` or `import(...)`
// calls; anything else ends it.
TEST_F(HelperInjection, HelpersGoRightAfterThePrologue) {
  struct Case {
    std::string_view source;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"'use strict'; foo();", {"\"use strict\";", "function _throw", "foo();"}},
      {"'a'; 'b';", {"\"a\";", "\"b\";", "function _throw"}},
      {"", {"function _throw"}},
      {"('use strict'); foo();", {"function _throw", "(\"use strict\");", "foo();"}},
      {"foo(); 'use strict';", {"function _throw", "foo();", "\"use strict\";"}},
      {"import x from 'm'; 'a';", {"function _throw", "import x from \"m\"", "\"a\";"}},
      {"import('x'); 'a'; foo();", {"import(\"x\");", "\"a\";", "function _throw", "foo();"}},
      {"`a`; 'b';", {"function _throw", "`...`;", "\"b\";"}},
      {"'a'; var v; 'b';", {"\"a\";", "function _throw", "var v", "\"b\";"}},
  };
  Helpers r = record(false, {"_throw"});
  for (const auto& c : cases) EXPECT_EQ(injected(c.source, r), c.expected) << c.source;
}

TEST_F(HelperInjection, NothingIsInsertedWhenNoFlagIsSet) {
  const std::string_view source = "'use strict'; import x from 'm'; function f() {} f();";
  auto original = kuv_transforms_base_test::parse_module(source);
  ASSERT_TRUE(original);
  for (bool external : {false, true}) {
    SCOPED_TRACE(external ? "external" : "inline");
    Helpers r(external);
    auto m = run(source, r);
    ASSERT_TRUE(m);
    EXPECT_TRUE(*m == *original);
    HelpersScope scope(r);
    InjectHelpers pass = inject_helpers(HygieneMark::fresh());
    EXPECT_FALSE(pass.is_helper_used());
    EXPECT_TRUE(pass.build_helpers().empty());
    EXPECT_TRUE(pass.build_imports().empty());
  }
}

// Inline helpers come in catalogue order, whatever order their flags were
// set in, and without the helpers they call.
TEST_F(HelperInjection, InlineHelpersFollowCatalogueOrder) {
  Helpers r = record(false, {"_class_call_check", "_array_with_holes"});
  EXPECT_EQ(injected("'use strict'; foo();", r),
            (std::vector<std::string>{"\"use strict\";", "function _arrayWithHoles",
                                      "function _classCallCheck", "foo();"}));
  Helpers several =
      record(false, {"_type_of", "_sliced_to_array", "_class_private_field_loose_key"});
  EXPECT_EQ(injected("foo();", several),
            (std::vector<std::string>{"var id", "function _classPrivateFieldLooseKey",
                                      "function _slicedToArray", "var _typeof", "foo();"}));
}

// External records import each used helper under its catalogue name, and
// nothing for the helpers that its text calls.
TEST_F(HelperInjection, ExternalHelpersAreDefaultImports) {
  Helpers r = record(true, {"_sliced_to_array"});
  auto m = run("'use strict'; foo();", r);
  ASSERT_TRUE(m);
  EXPECT_EQ(
      outline(*m),
      (std::vector<std::string>{
          "\"use strict\";",
          "import _sliced_to_array from \"@tarvex/helpers/src/_sliced_to_array.mjs\"", "foo();"}));
  const auto& import = std::get<ImportDecl>(std::get<ModuleDecl>(m->body[1].base()).base());
  EXPECT_EQ(import.span, kuv_common::SourceSpan::dummy());
  EXPECT_FALSE(import.type_only);
  EXPECT_FALSE(import.asserts.has_value());
  EXPECT_FALSE(import.src->raw.has_value());
  EXPECT_EQ(import.src->span, kuv_common::SourceSpan::dummy());
  ASSERT_EQ(import.specifiers.size(), 1u);
  const auto& specifier = std::get<ImportDefaultSpecifier>(import.specifiers[0].base());
  EXPECT_EQ(specifier.span, kuv_common::SourceSpan::dummy());
  EXPECT_EQ(specifier.local.span.lo.value, 0u);
  EXPECT_EQ(specifier.local.span.hi.value, 0u);
  EXPECT_EQ(specifier.local.span.ctxt, r.mark().context());

  Helpers two = record(true, {"_throw", "_class_call_check"});
  EXPECT_EQ(injected("", two),
            (std::vector<std::string>{
                "import _class_call_check from \"@tarvex/helpers/src/_class_call_check.mjs\"",
                "import _throw from \"@tarvex/helpers/src/_throw.mjs\""}));
}

// The contexts that inline injection gives to the names of one helper:
// shared names take the base context, parameters and locals the context of
// their own function.
TEST_F(HelperInjection, InlineHelpersGetSharedAndLocalContexts) {
  struct Case {
    std::string_view helper;
    std::vector<std::pair<std::string_view, std::string>> names;
  };
  const std::vector<Case> cases = {
      {"_class_call_check",
       {{"_classCallCheck", "B"}, {"TypeError", "B"}, {"instance", "aa"}, {"Constructor", "aa"}}},
      // `id` is shared by the two top-level statements although each is
      // marked by a marker of its own.
      {"_class_private_field_loose_key",
       {{"id", "BB"}, {"_classPrivateFieldLooseKey", "B"}, {"name", "aa"}}},
      // The variable with its reassignments and call inside the function;
      // the outer function's parameter, the parameters of the two
      // replacement functions, then the outer parameter in the final call.
      {"_type_of", {{"_typeof", "BBBB"}, {"obj", "abbccccca"}}},
  };
  for (const auto& c : cases) {
    Helpers r = record(false, {c.helper});
    auto m = run("", r);
    ASSERT_TRUE(m);
    Signatures sig(*m, r.mark().context());
    for (const auto& [name, expected] : c.names)
      EXPECT_EQ(sig.of(name), expected) << c.helper << " " << name;
  }
}

TEST_F(HelperInjection, TypeOfKeepsItsDirective) {
  Helpers r = record(false, {"_type_of"});
  auto m = run("", r);
  ASSERT_TRUE(m);
  const auto& var =
      std::get<Box<VarDecl>>(std::get<Decl>(std::get<Stmt>(m->body[0].base()).base()).base());
  const auto& fn = std::get<FnExpr>((*var->decls[0].init)->base());
  const auto& directive = std::get<ExprStmt>(fn.function->body->stmts[0].base());
  EXPECT_EQ(outline_expr(*directive.expr), "\"@tarvex/helpers - typeof\"");
}

// The marker's rules on one function: parameters and variables take the
// function's context, nested functions get their own, property and member
// names are left alone, computed ones are walked, labels and globals take
// the base context, and shared names are never recorded.
TEST_F(HelperInjection, MarkerRules) {
  auto stmts = parse(R"JS(
function outer(a, b) {
  var local = a.prop + b[key];
  var __shared = 1, _typeof = 2;
  var o = { k: local, [a]: 1, get g() { return local; } };
  label: for (;;) { break label; }
  return function inner(c) { var local = c; return local + a + outer + __shared; };
}
)JS");
  ASSERT_EQ(stmts.size(), 1u);
  Signatures sig = marked(stmts[0]);
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"outer", "BB"},    {"a", "aaaa"},  {"b", "aa"}, {"prop", "_"},      {"key", "B"},
      {"local", "aaabb"}, {"k", "_"},     {"g", "_"},  {"__shared", "BB"}, {"_typeof", "B"},
      {"label", "BB"},    {"inner", "B"}, {"c", "bb"}};
  for (const auto& [name, signature] : expected) EXPECT_EQ(sig.of(name), signature) << name;
}

// Type syntax is not walked: its names keep the contexts they had.
TEST_F(HelperInjection, MarkerLeavesTypeSyntaxAlone) {
  auto m = kuv_transforms_base_test::parse_module(
      "function f<T>(x: Foo<T>): Bar { var y: Baz = x; return y as Qux; }");
  ASSERT_TRUE(m);
  Signatures sig = marked(*m);
  for (std::string_view name : {"T", "Foo", "Bar", "Baz", "Qux"})
    EXPECT_EQ(sig.of(name).find_first_not_of('_'), std::string::npos) << name;
  EXPECT_EQ(sig.of("f"), "B");
  EXPECT_EQ(sig.of("x"), "aa");
  EXPECT_EQ(sig.of("y"), "aa");
}

// Each injection works on copies: two modules get independent declaration
// contexts, and the shared statements keep their empty contexts.
TEST_F(HelperInjection, InjectionsCopyTheSharedStatements) {
  Helpers r = record(false, {"_class_call_check"});
  auto first = run("", r);
  auto second = run("", r);
  ASSERT_TRUE(first && second);
  auto instance_ctxt = [](const Module& m) {
    Contexts c;
    kuv_visit::visit_with(m, c);
    for (const auto& [name, ctxt] : c.seen)
      if (name == "instance") return ctxt;
    return HygieneContext::empty();
  };
  EXPECT_NE(instance_ctxt(*first), HygieneContext::empty());
  EXPECT_NE(instance_ctxt(*first), instance_ctxt(*second));
  Contexts cached;
  for (const Stmt& s : helper_stmts(known_index("_class_call_check")))
    kuv_visit::visit_with(s, cached);
  ASSERT_FALSE(cached.seen.empty());
  for (const auto& [name, ctxt] : cached.seen) EXPECT_EQ(ctxt, HygieneContext::empty()) << name;
  EXPECT_EQ(helper_parse_count(known_index("_class_call_check")), 1u);
}

// The pass runs in a pass chain like any other, and reaches the module
// through the module operation only.
TEST_F(HelperInjection, RunsInAPassChain) {
  auto m = kuv_transforms_base_test::parse_module("'use strict'; function f() {}");
  ASSERT_TRUE(m);
  Helpers r = record(false, {"_throw"});
  HelpersScope scope(r);
  auto chain = kuv_visit::chain_mut(inject_helpers(HygieneMark::fresh()),
                                    inject_helpers(HygieneMark::fresh()));
  kuv_visit::visit_mut_with(*m, chain);
  EXPECT_EQ(outline(*m), (std::vector<std::string>{"\"use strict\";", "function _throw",
                                                   "function _throw", "function f"}));
}

TEST_F(HelperInjection, RunningWithoutARecordIsAnInternalFailure) {
  Module m{.span = {}, .body = {}, .package = std::nullopt};
  InjectHelpers pass = inject_helpers(HygieneMark::fresh());
  const std::string expected = "no runtime helper record is installed on this thread";
  auto message_of = [](auto&& action) -> std::string {
    try {
      action();
    } catch (const kuv_common::InternalFailure& failure) {
      return failure.what();
    }
    return "no failure";
  };
  EXPECT_EQ(message_of([&] { pass.visit_mut_module(m); }), expected);
  EXPECT_EQ(message_of([&] { pass.is_helper_used(); }), expected);
  EXPECT_EQ(message_of([&] { pass.build_helpers(); }), expected);
  EXPECT_EQ(message_of([&] { pass.build_imports(); }), expected);
  EXPECT_TRUE(m.body.empty());
}

}  // namespace
