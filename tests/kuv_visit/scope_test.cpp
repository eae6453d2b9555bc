// The scope-keeping bases: a pass that records declared names per scope sees
// every scope kind opened and closed around the right nodes, with a body
// block belonging to its owner's scope, in the read-only and in-place walks.
#include "kuv_visit/scope.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_visit_test {
namespace scope_walk {
namespace {

using namespace kuv_ast;
using kuv_visit::ScopeKind;
using Log = std::vector<std::string>;

Module parse(const std::string& text) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  std::vector<kuv_parser::Error> recovered;
  auto result = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                 EsVersion::latest(), nullptr, recovered);
  if (!result) {
    ADD_FAILURE() << "parse error: " << result.error().msg().str();
    return Module{};
  }
  for (const auto& e : recovered) ADD_FAILURE() << "recovered error: " << e.msg().str();
  return std::move(*result);
}

// Per-scope name sets. A use of an identifier is logged as "name@Kind", the
// kind of the innermost scope that declares it ("Module" for the outermost,
// "?" when none does); `events` logs "+Kind" and "-Kind" per hook call.
struct Names {
  std::vector<std::pair<std::string, std::set<std::string>>> scopes{{"Module", {}}};
  Log uses, events;

  void open(ScopeKind k) {
    scopes.push_back({std::string(kuv_visit::scope_kind_name(k)), {}});
    events.push_back("+" + scopes.back().first);
  }
  void close(ScopeKind k) {
    EXPECT_EQ(scopes.back().first, kuv_visit::scope_kind_name(k)) << "hooks pair up";
    events.push_back("-" + scopes.back().first);
    scopes.pop_back();
  }
  void declare(const Ident& id) { scopes.back().second.insert(id.sym.str()); }
  void use(const Ident& id) {
    std::string where = "?";
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
      if (it->second.contains(id.sym.str())) {
        where = it->first;
        break;
      }
    }
    uses.push_back(id.sym.str() + "@" + where);
  }
};

// The whole pass: hooks, declarations (bindings, function and class names)
// and uses. Property keys and a namespace's own name are not uses.
struct ReadNames : kuv_visit::ScopedVisit<ReadNames>, Names {
  void enter_scope(ScopeKind k, const auto&) { open(k); }
  void exit_scope(ScopeKind k, const auto&) { close(k); }
  void visit_binding_ident(const BindingIdent& b) { declare(b.id); }
  void visit_fn_decl(const FnDecl& d) {
    declare(d.ident);
    visit_function(*d.function);
  }
  void visit_class_decl(const ClassDecl& d) {
    declare(d.ident);
    visit_class(*d.class_);
  }
  void visit_ident(const Ident& i) { use(i); }
  void visit_prop_name(const PropName&) {}
  void visit_ts_module_name(const TsModuleName&) {}
};

struct MutNames : kuv_visit::ScopedVisitMut<MutNames>, Names {
  void enter_scope(ScopeKind k, auto&) { open(k); }
  void exit_scope(ScopeKind k, auto&) { close(k); }
  void visit_mut_binding_ident(BindingIdent& b) { declare(b.id); }
  void visit_mut_fn_decl(FnDecl& d) {
    declare(d.ident);
    visit_mut_function(*d.function);
  }
  void visit_mut_class_decl(ClassDecl& d) {
    declare(d.ident);
    visit_mut_class(*d.class_);
  }
  void visit_mut_ident(Ident& i) { use(i); }
  void visit_mut_prop_name(PropName&) {}
  void visit_mut_ts_module_name(TsModuleName&) {}
};

// Every scope kind but namespaces (see with_namespace), each with a name
// declared in it and used inside.
constexpr const char* kEveryScope = R"(
const top = 1;
let o = {};
function f(p): number {
  let inner = p + top;
  {
    let blk = inner;
    blk;
  }
  blk;
  for (let i = 0; i < 1; i++) { let body = i; body; }
  for (const k in o) { k; }
  for (const v of o) v;
  try { inner; } catch (e) { let ce = e; ce; }
  const a = (q): number => { let aa = q; return aa; };
  const b = (r) => r;
  return inner;
}
class C {
  static { let sb = C; sb; }
  constructor(cp) { let cl = cp; cl; }
  m(mp): number { return mp; }
}
const lit = { get g(): number { let gg = top; return gg; }, set s(sv) { sv; } };
f;
)";

// The uses of kEveryScope in walk order, by line of the source.
const std::string kEveryScopeUses =
    "p@Function top@Module "         // a parameter and an outer name, in the function scope
    "inner@Function blk@Block "      // the body block is the function's scope
    "blk@? "                         // gone once its block closes
    "i@For i@For i@For body@Block "  // the loop head; the body block nested in it
    "o@Module k@For o@Module v@For "
    "inner@Function e@Catch ce@Catch "  // a try block; the catch clause and its body
    "q@Arrow aa@Arrow r@Arrow inner@Function "
    "C@Module sb@StaticBlock cp@Constructor cl@Constructor mp@Function "
    "top@Module gg@Function sv@Function "  // getter and setter
    "f@Module top@Module nn@Namespace";    // namespace N { ... }

std::string joined(const Log& log) {
  std::string out;
  for (const auto& e : log) out += (out.empty() ? "" : " ") + e;
  return out;
}

// The dialect's parser has no namespace declarations, so the namespace is
// built around parsed statements: `namespace N { <items> }` appended to `m`.
void with_namespace(Module& m, const std::string& items) {
  Module inner = parse(items);
  m.body.push_back(ModuleItem(Stmt(Decl(TsModuleDecl{
      .span = {},
      .declare = false,
      .global = false,
      .id = TsModuleName(Ident{.span = {}, .sym = "N", .optional = false}),
      .body = TsNamespaceBody(TsModuleBlock{.span = {}, .body = std::move(inner.body)})}))));
}

TEST(ScopedVisitTest, EachUseSeesTheScopeThatDeclaresIt) {
  Module m = parse(kEveryScope);
  with_namespace(m, "const nn = top; nn;");
  ReadNames read;
  kuv_visit::visit_with(m, read);
  EXPECT_EQ(joined(read.uses), kEveryScopeUses);
  EXPECT_EQ(read.scopes.size(), 1u) << "every scope closed";

  MutNames mut;
  kuv_visit::visit_mut_with(m, mut);
  EXPECT_EQ(joined(mut.uses), kEveryScopeUses);
  EXPECT_EQ(mut.events, read.events) << "both interfaces open the same scopes";
}

TEST(ScopedVisitTest, HooksAroundEachScopeNode) {
  // A body block belongs to its owner; blocks nested in it, and a loop's
  // body block, open scopes of their own.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"function g(a) { { } }", "+Function +Block -Block -Function"},
      {"(function () {});", "+Function -Function"},
      {"const h = (x) => { { } };", "+Arrow +Block -Block -Arrow"},
      {"const h = (x) => x;", "+Arrow -Arrow"},
      {"for (;;) { }", "+For +Block -Block -For"},
      {"for (const x of y) ;", "+For -For"},
      {"for (const x in y) { }", "+For +Block -Block -For"},
      {"try { } catch (e) { { } } finally { }",
       "+Block -Block +Catch +Block -Block -Catch +Block -Block"},
      {"class K { constructor() { } static { } m() { } }",
       "+Class +Constructor -Constructor +StaticBlock -StaticBlock +Function -Function -Class"},
      {"const k = class { };", "+Class -Class"},
      {"({ get g(): number { return 1; }, set s(v) { }, m() { } });",
       "+Function -Function +Function -Function +Function -Function"},
      {"(function () { const f = () => { }; { } });",
       "+Function +Arrow -Arrow +Block -Block -Function"},
  };
  for (const auto& [source, expected] : cases) {
    SCOPED_TRACE(source);
    Module m = parse(source);
    ReadNames read;
    kuv_visit::visit_with(m, read);
    EXPECT_EQ(joined(read.events), expected);
    MutNames mut;
    kuv_visit::visit_mut_with(m, mut);
    EXPECT_EQ(mut.events, read.events);
  }
  Module m;
  with_namespace(m, "{ }");
  ReadNames read;
  kuv_visit::visit_with(m, read);
  EXPECT_EQ(joined(read.events), "+Namespace +Block -Block -Namespace");
}

// An override of a scope node's operation keeps the hooks by calling the
// base's operation; walking the node through its free walk drops its own
// hooks (and its body block, no longer claimed, opens a block scope).
struct ThroughBase : kuv_visit::ScopedVisitMut<ThroughBase>, Names {
  void enter_scope(ScopeKind k, auto&) { open(k); }
  void exit_scope(ScopeKind k, auto&) { close(k); }
  int functions = 0;
  void visit_mut_function(Function& f) {
    ++functions;
    ScopedVisitMut::visit_mut_function(f);
  }
};
struct ThroughFreeWalk : kuv_visit::ScopedVisitMut<ThroughFreeWalk>, Names {
  void enter_scope(ScopeKind k, auto&) { open(k); }
  void exit_scope(ScopeKind k, auto&) { close(k); }
  void visit_mut_function(Function& f) { kuv_visit::visit_mut_function(*this, f); }
};

TEST(ScopedVisitTest, OverridesComposeWithTheHooks) {
  Module m = parse("function g() { for (;;) { } }");
  ThroughBase base;
  kuv_visit::visit_mut_with(m, base);
  EXPECT_EQ(base.functions, 1);
  EXPECT_EQ(base.events, (Log{"+Function", "+For", "+Block", "-Block", "-For", "-Function"}));

  ThroughFreeWalk free;
  kuv_visit::visit_mut_with(m, free);
  EXPECT_EQ(free.events, (Log{"+Block", "+For", "+Block", "-Block", "-For", "-Block"}));
}

// Over a skip set: scopes as before, type names never seen.
struct SkippingTypes
    : kuv_visit::ScopedVisit<SkippingTypes, kuv_visit::VisitSkipTypeEntries<SkippingTypes>>,
      Names {
  void enter_scope(ScopeKind k, const auto&) { open(k); }
  void exit_scope(ScopeKind k, const auto&) { close(k); }
  void visit_binding_ident(const BindingIdent& b) {
    declare(b.id);
    kuv_visit::visit_binding_ident(*this, b);
  }
  void visit_ident(const Ident& i) { use(i); }
};

TEST(ScopedVisitTest, WorksOverASkipSet) {
  Module m = parse("const g = (x: T): U => { let y: V = x; return y as W; };");
  SkippingTypes pass;
  kuv_visit::visit_with(m, pass);
  EXPECT_EQ(pass.uses, (Log{"g@Module", "x@Arrow", "y@Arrow", "x@Arrow", "y@Arrow"}));
  EXPECT_EQ(pass.events, (Log{"+Arrow", "-Arrow"}));
}

}  // namespace
}  // namespace scope_walk
}  // namespace kuv_visit_test
