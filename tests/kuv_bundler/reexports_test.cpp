// What `export *` passes on, declared in a merged collection: aliases along
// the re-exporters' contexts, the names of export lists, the properties of
// wrapped modules' objects, and which contexts count as the entry's.
// Collections are built by hand, so each case shows exactly what is added.
#include "kuv_bundler/bundler/chunk/reexports.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/interned_str.hpp"
#include "record_dump.hpp"

namespace reexports_test {

using kuv_bundler::Ctx;
using kuv_bundler::Id;
using kuv_bundler::ModuleId;
using kuv_bundler::Modules;
using kuv_bundler::test::Fixture;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;

// The entry's export context, the module whose statements read names, and
// a wrapped module whose object lists every name of the context `kListed`.
constexpr uint32_t kEntryExport = 900;
// The table test drops every dumped line that starts with "m99 ", so a case must not give this
// number to an item of its own: its declarations would vanish from the comparison.
constexpr uint32_t kReader = 99;
// In the table test this id has an entry in `wrapped_star_exports` but no item in the collection,
// so those cases show the declarations made for a listing context without any wrapper object to
// extend.
constexpr uint32_t kWrapped = 98;
// Kept apart from the small numbers the cases use for ordinary contexts and from `kEntryExport`,
// because a context is told from another by its number alone.
constexpr uint32_t kListed = 800;

// The context is made straight from the number, with no mark applied, so the number chosen here is
// the one `debug()` prints: `name("x", 10)` appears in the expectations as `x#10`.
Id name(const char* text, uint32_t ctxt) { return Id(InternedStr(text), HygieneContext(ctxt)); }

// One item of a hand-built collection.
struct Item {
  // Printed by `described` as the "m0" or "m1" in front of each line, which lets a case state in
  // which module a new declaration has to land.
  uint32_t module;
  enum Kind {
    Linked,      // `const name#to = name#from`, made by linking
    Own,         // `const name#to = name#from`, a module's own
    ExportList,  // `export { name#from as name#to }`
    ExportFromPackage,
    StarFrom,  // `export * from './c'`, the span in context `to`
    StarFromPackage,
  } kind;
  // Both sides of an alias share this text and differ by context alone. The two star kinds do not
  // read it, so they may pass an empty string.
  const char* text;
  // For an alias or an export list this is the context of the declared or exported name.
  uint32_t to;
  // The context of the name being read. The star kinds have no such name and leave it at zero.
  uint32_t from = 0;
};

// Builds a list with a single specifier. Whether it has a source is the whole difference between
// the two export list kinds: without one it names a binding of the collection, with one it names
// something of the package.
kuv_ast::ModuleItem export_list(const Item& item, bool from_package) {
  std::vector<kuv_ast::ExportSpecifier> specifiers;
  specifiers.emplace_back(kuv_ast::ExportNamedSpecifier{
      .span = {},
      .orig = kuv_ast::ModuleExportName(name(item.text, item.from).into_ident()),
      .exported = kuv_ast::ModuleExportName(name(item.text, item.to).into_ident()),
      .is_type_only = false,
  });
  std::optional<kuv_ast::Box<kuv_ast::Str>> src;
  if (from_package) src = kuv_ast::build::boxed(kuv_ast::build::str(InternedStr("io.brenlo.kuv")));
  return kuv_ast::ModuleItem(kuv_ast::ModuleDecl(kuv_ast::NamedExport{
      .span = {}, .specifiers = std::move(specifiers), .src = std::move(src), .type_only = false,
      .asserts = std::nullopt}));
}

// Items are appended in the order given, and cases rely on it: "the re-exporter listed first"
// holds the same two items as the case before it, swapped, and expects the new declaration under
// m1 instead of m0.
Modules collection(const Fixture& f, const std::vector<Item>& items) {
  const HygieneContext link = f.bundler->link_ctxt();
  Modules modules = Modules::empty(link);
  for (const Item& item : items) {
    // Built by a lambda called on the spot, so each kind can return its finished item. The two
    // star kinds break out of the switch instead and share the code behind it, differing in their
    // source text.
    kuv_ast::ModuleItem made = [&] {
      switch (item.kind) {
        case Item::Linked:
        case Item::Own:
          // The span's context is what tells the linker's declarations from a module's own. An
          // `Own` item gets 7, which must differ from the link context, or `described` would print
          // it as linked.
          return kuv_bundler::into_module_item(
              kuv_bundler::assign_to(name(item.text, item.from), name(item.text, item.to)),
              item.kind == Item::Linked ? link : HygieneContext(7));
        case Item::ExportList:
          return export_list(item, false);
        case Item::ExportFromPackage:
          return export_list(item, true);
        case Item::StarFrom:
        case Item::StarFromPackage:
          break;
      }
      const char* src = item.kind == Item::StarFrom ? "./c" : "io.brenlo.kuv";
      return kuv_ast::ModuleItem(kuv_ast::ModuleDecl(kuv_ast::ExportAll{
          .span = kuv_common::SourceSpan().with_ctxt(HygieneContext(item.to)),
          .src = kuv_ast::build::boxed(kuv_ast::build::str(InternedStr(src))),
          .asserts = std::nullopt}));
    }();
    modules.append(ModuleId(item.module), std::move(made));
  }
  return modules;
}

// Every variable declaration as "m<module> const <name> = <value>", the
// linker's marked "linked", others as "other".
std::vector<std::string> described(const Fixture& f, const Modules& modules) {
  // Lines come out in the order the collection is walked, so comparing the result checks the place
  // of each new declaration as well as its presence.
  std::vector<std::string> out;
  modules.for_each([&](ModuleId id, const kuv_ast::ModuleItem& item) {
    // Each step passes a null pointer on to the next, so an item of another shape, such as an
    // export list or an expression statement, ends as a null `var` and is written as "other".
    const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
    const auto* decl = stmt ? kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
    const auto* var = decl ? kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
    if (var == nullptr) {
      out.push_back("m" + id.display() + " other");
      return;
    }
    // Reads the first declarator alone and expects a plain name with an initializer, the shape
    // `collection` gives its aliases. A destructuring pattern would make `std::get` throw.
    const auto& declarator = var->decls.front();
    const auto& target = std::get<kuv_ast::BindingIdent>(declarator.name.base()).id;
    // Null when the initializer is not a bare identifier; such a value is written as "?".
    const auto* value = kuv_ast::get_node_if<kuv_ast::Ident>(&(*declarator.init)->base());
    out.push_back("m" + id.display() + (var->span.ctxt == f.bundler->link_ctxt() ? " linked " : " ") +
                  Id(target).debug() + " = " + (value ? Id(*value).debug() : "?"));
  });
  return out;
}

// Each case runs `inject_reexports` once over a hand-built collection and compares all the
// declarations afterwards. With the remap 10 to 11 to 12, `x` declared in 10 and read in 12, both
// `x#11 = x#10` and `x#12 = x#11` must appear; take the read away and neither does.
TEST(ReexportLinking, NamesAreDeclaredAlongTheRemap) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> remap;
    std::vector<Item> items;
    std::vector<std::string> expected;
    // Names something reads, each as `name#ctxt`: a name passed on is
    // declared again only on the way to a context that wants it.
    std::vector<std::pair<const char*, uint32_t>> read = {};
    // Contexts whose every name a wrapped module's object lists.
    std::vector<uint32_t> listed = {};
  } cases[] = {
      {"a chain is declared from its far end",
       {{10, {11}}, {11, {12}}},
       {{0, Item::Linked, "x", 10, 1}},
       {"m0 linked x#10 = x#1", "m0 linked x#12 = x#11", "m0 linked x#11 = x#10"},
       {{"x", 12}}},
      {"every re-exporter of one context gets the name, in list order",
       {{10, {11, 12}}},
       {{0, Item::Linked, "x", 10, 1}},
       {"m0 linked x#10 = x#1", "m0 linked x#11 = x#10", "m0 linked x#12 = x#10"},
       {{"x", 11}, {"x", 12}}},
      {"one name star-re-exported twice is declared once",
       {{10, {12}}, {11, {12}}},
       {{0, Item::Linked, "x", 10, 1}, {1, Item::Linked, "x", 11, 2}},
       {"m0 linked x#10 = x#1", "m0 linked x#12 = x#10", "m1 linked x#11 = x#2"},
       {{"x", 12}}},
      {"a re-exporter's own export wins, and the chain goes on beyond it",
       {{10, {11}}, {11, {12}}},
       {{0, Item::Linked, "x", 10, 1}, {1, Item::Linked, "x", 11, 2}},
       {"m0 linked x#10 = x#1", "m0 linked x#12 = x#11", "m1 linked x#11 = x#2"},
       {{"x", 12}}},
      {"the same, the re-exporter listed first",
       {{10, {11}}, {11, {12}}},
       {{1, Item::Linked, "x", 11, 2}, {0, Item::Linked, "x", 10, 1}},
       {"m1 linked x#11 = x#2", "m1 linked x#12 = x#11", "m0 linked x#10 = x#1"},
       {{"x", 12}}},
      {"\"default\" is never declared again",
       {{10, {11}}},
       {{0, Item::Linked, "default", 10, 1}},
       {"m0 linked default#10 = default#1"},
       {{"default", 11}}},
      {"a module's own declarations are followed too",
       {{10, {11}}},
       {{0, Item::Own, "x", 10, 1}},
       {"m0 x#10 = x#1", "m0 linked x#11 = x#10"},
       {{"x", 11}}},
      {"a context mapped to itself adds nothing",
       {{10, {10}}},
       {{0, Item::Linked, "x", 10, 1}},
       {"m0 linked x#10 = x#1"}},
      {"two modules re-exporting each other",
       {{10, {11}}, {11, {10}}},
       {{0, Item::Linked, "x", 10, 1}, {1, Item::Linked, "y", 11, 2}},
       {"m0 linked x#10 = x#1", "m0 linked x#11 = x#10", "m1 linked y#11 = y#2",
        "m1 linked y#10 = y#11"},
       {{"x", 11}, {"y", 10}}},
      {"three modules re-exporting each other in a ring",
       {{10, {11}}, {11, {12}}, {12, {10}}},
       {{0, Item::Linked, "x", 10, 1}},
       {"m0 linked x#10 = x#1", "m0 linked x#12 = x#11", "m0 linked x#11 = x#10"},
       {{"x", 12}}},
      {"a name nothing reads is not declared along the chain",
       {{10, {11}}, {11, {12}}},
       {{0, Item::Linked, "x", 10, 1}},
       {"m0 linked x#10 = x#1"}},
      {"a name read midway is declared up to there alone",
       {{10, {11}}, {11, {12}}},
       {{0, Item::Linked, "x", 10, 1}, {0, Item::Linked, "y", 10, 1}},
       {"m0 linked x#10 = x#1", "m0 linked y#10 = y#1", "m0 linked x#11 = x#10"},
       {{"x", 11}}},
      {"a re-exporter's own export hides what lies behind it",
       {{10, {11}}, {11, {12}}},
       {{1, Item::Own, "x", 11, 2}, {0, Item::Own, "x", 10, 1}},
       {"m1 x#11 = x#2", "m1 linked x#12 = x#11", "m0 x#10 = x#1"},
       {{"x", 12}}},
      {"the entry's export context gets none: its exports are listed where declared",
       {{10, {11}}, {11, {kEntryExport}}},
       {{0, Item::Linked, "x", 10, 1}, {0, Item::Linked, "y", 10, 1}},
       {"m0 linked x#10 = x#1", "m0 linked y#10 = y#1"}},
      {"a name two modules declare is still walked to the entry",
       {{10, {11}}, {11, {kEntryExport}}},
       {{0, Item::Linked, "x", 10, 1}, {1, Item::Linked, "x", 11, 2}},
       {"m0 linked x#10 = x#1", "m0 linked x#900 = x#11", "m1 linked x#11 = x#2"}},
      {"every name reaching a listing context is declared there alone",
       {{10, {11}}, {11, {kListed}}},
       {{0, Item::Linked, "x", 10, 1}, {0, Item::Linked, "y", 10, 1}},
       {"m0 linked x#10 = x#1", "m0 linked y#10 = y#1", "m0 linked x#800 = x#10",
        "m0 linked y#800 = y#10"},
       {},
       {kListed}},
      {"a name read midway and listed at the end",
       {{10, {11}}, {11, {kListed}}},
       {{0, Item::Linked, "x", 10, 1}},
       {"m0 linked x#10 = x#1", "m0 linked x#11 = x#10", "m0 linked x#800 = x#10"},
       {{"x", 11}},
       {kListed}},
      {"a ring passes every name of it to a listing context once",
       {{10, {11, kListed}}, {11, {10}}},
       {{0, Item::Linked, "x", 10, 1}, {1, Item::Linked, "y", 11, 2}},
       {"m0 linked x#10 = x#1", "m0 linked x#800 = x#10", "m1 linked y#11 = y#2",
        "m1 linked y#800 = y#11"},
       {},
       {kListed}},
      {"a re-exporter's own export hides what lies behind it from a listing context",
       {{10, {11}}, {11, {kListed}}},
       {{0, Item::Linked, "x", 10, 1}, {1, Item::Linked, "x", 11, 2}},
       {"m0 linked x#10 = x#1", "m0 linked x#800 = x#11", "m1 linked x#11 = x#2"},
       {},
       {kListed}},
      {"the same, the re-exporter listed first",
       {{10, {11}}, {11, {kListed}}},
       {{1, Item::Linked, "x", 11, 2}, {0, Item::Linked, "x", 10, 1}},
       {"m1 linked x#11 = x#2", "m1 linked x#800 = x#11", "m0 linked x#10 = x#1"},
       {},
       {kListed}},
      {"of two ways to a listing context, the first met brings the name",
       {{10, {11, 12}}, {11, {kListed}}, {12, {kListed}}},
       {{0, Item::Linked, "x", 10, 1}, {2, Item::Linked, "x", 12, 3}},
       {"m0 linked x#10 = x#1", "m0 linked x#800 = x#11", "m0 linked x#11 = x#10",
        "m2 linked x#12 = x#3"},
       {},
       {kListed}},
      {"an export list's name without a declaration gets one",
       {},
       {{0, Item::ExportList, "b", 10, 1}},
       {"m0 other", "m0 linked b#10 = b#1"}},
      {"an export list's name declared already gets none",
       {},
       {{0, Item::Linked, "b", 10, 1}, {0, Item::ExportList, "b", 10, 1}},
       {"m0 linked b#10 = b#1", "m0 other"}},
      {"an export list from a package gets none",
       {},
       {{0, Item::ExportFromPackage, "b", 10, 1}},
       {"m0 other"}},
  };
  for (const Case& c : cases) {
    // A new bundler and context for each case, so no remap or recorded star carries over. The
    // fixture has no files because the collection does not come from loading.
    Fixture f({});
    Ctx ctx;
    // The key is the context whose names are passed on and the targets are the contexts of its
    // re-exporters. Their order is kept, as it decides the order of the declarations: {10, {11,
    // 12}} gives `x#11` before `x#12`.
    for (const auto& [from, to] : c.remap) {
      std::vector<HygieneContext> targets;
      for (uint32_t target : to) targets.emplace_back(target);
      ctx.context_remap.insert(HygieneContext(from), std::move(targets));
    }
    // Without listed contexts the record stays empty, so in those cases a name is wanted because a
    // statement reads it or because it leads to the entry.
    if (!c.listed.empty()) {
      std::vector<HygieneContext> listed;
      for (uint32_t context : c.listed) listed.emplace_back(context);
      ctx.wrapped_star_exports.insert(ModuleId(kWrapped), std::move(listed));
    }
    Modules modules = collection(f, c.items);
    // A read is an expression statement consisting of the name alone, put behind all the items. It
    // has to be in the collection before the injection runs, since that is where the wanted names
    // are found.
    for (const auto& [text, ctxt] : c.read) {
      modules.append(ModuleId(kReader), kuv_ast::ModuleItem(kuv_ast::build::expr_stmt(
                                            kuv_ast::Expr(name(text, ctxt).into_ident()))));
    }
    // Changes `modules` in place, so the dump below shows the items of the case and the added
    // declarations together.
    auto done = kuv_bundler::inject_reexports(*f.bundler, ctx, HygieneContext(kEntryExport), modules);
    ASSERT_TRUE(done) << c.what << ": " << done.error().render();
    std::vector<std::string> declared = described(f, modules);
    // The reader's statements would show up as "m99 other". They are the same before and after, so
    // they are left out of the expectations.
    std::erase_if(declared, [](const std::string& line) { return line.starts_with("m99 "); });
    // The comparison is exact, order included: the chain case wants `x#12` ahead of `x#11`, both
    // behind `x#10`. Being an EXPECT, a mismatch lets the remaining cases run.
    EXPECT_EQ(declared, c.expected) << c.what;
  }
}

// A list without a source gets a constant for each exported name not declared yet, as `b#10 = b#1`
// in the table above. The string "a-b" cannot be the name of a constant, so the call has to report
// an error instead of making a declaration.
TEST(ReexportLinking, AnExportListNamingABindingWithAStringFails) {
  Fixture f({});
  Ctx ctx;
  Modules modules = Modules::empty(f.bundler->link_ctxt());
  std::vector<kuv_ast::ExportSpecifier> specifiers;
  specifiers.emplace_back(kuv_ast::ExportNamedSpecifier{
      .span = {},
      .orig = kuv_ast::ModuleExportName(name("a", 1).into_ident()),
      .exported = kuv_ast::ModuleExportName(kuv_ast::build::str(InternedStr("a-b"))),
      .is_type_only = false,
  });
  // The source must stay empty: a list that names a package gets no declarations, so the string
  // name would not stand in the way there.
  modules.append(ModuleId(0), kuv_ast::ModuleItem(kuv_ast::ModuleDecl(kuv_ast::NamedExport{
                                  .span = {}, .specifiers = std::move(specifiers),
                                  .src = std::nullopt, .type_only = false,
                                  .asserts = std::nullopt})));
  // The remap and the recorded stars are both empty, which leaves the export list as the one
  // possible cause of the error.
  auto done = kuv_bundler::inject_reexports(*f.bundler, ctx, HygieneContext(kEntryExport), modules);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().render(), "not implemented: module string names unimplemented");
}

// `const mod = [await] function () { return { <own> }; }()`, as wrapping
// makes it.
kuv_ast::ModuleItem wrapper(const Id& mod, const Id& own, bool awaited, HygieneContext link) {
  // The name goes in as a shorthand property, `{ own }`, which is the form `properties` expects
  // when it reads the object back.
  std::vector<kuv_ast::PropOrSpread> props;
  props.emplace_back(kuv_ast::build::boxed(kuv_ast::Prop(own.into_ident())));
  std::vector<kuv_ast::Stmt> body;
  body.emplace_back(kuv_ast::ReturnStmt{
      .span = {}, .arg = kuv_ast::build::boxed(kuv_ast::Expr(kuv_ast::ObjectLit{
                      .span = {}, .props = std::move(props), .super_class = std::nullopt}))});
  // An anonymous function without parameters. It is async exactly when the call is awaited below,
  // so the `await` has a promise to wait for.
  kuv_ast::Expr fn(kuv_ast::FnExpr{
      .ident = std::nullopt,
      .function = kuv_ast::build::boxed(kuv_ast::Function{
          .params = {}, .decorators = {}, .span = {},
          .body = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(body)},
          .is_generator = false, .is_async = awaited, .type_params = std::nullopt,
          .return_type = std::nullopt}),
  });
  kuv_ast::Expr call(kuv_ast::build::call(std::move(fn), {}));
  // The await goes around the finished call, making the initializer an `AwaitExpr` that holds the
  // `CallExpr`. `properties` removes that layer again.
  if (awaited) {
    call = kuv_ast::Expr(kuv_ast::AwaitExpr{.span = {}, .arg = kuv_ast::build::boxed(std::move(call))});
  }
  return kuv_bundler::into_module_item(kuv_bundler::assign_to(std::move(call), mod), link);
}

// The shorthand properties of the object `mod`'s wrapper returns.
std::vector<std::string> properties(const Modules& modules, const Id& mod) {
  // Stays empty when no declaration in the collection is named `mod`.
  std::vector<std::string> out;
  modules.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
    const auto* decl = stmt ? kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
    const auto* var = decl ? kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
    // Compares the whole id and not just the text, and skips the aliases, which are variable
    // declarations too.
    if (var == nullptr || !(mod == std::get<kuv_ast::BindingIdent>(var->decls[0].name.base()).id)) {
      return;
    }
    const kuv_ast::Expr* init = &**var->decls[0].init;
    // Stepping through the await lets the code below read awaited and plain wrappers alike.
    if (const auto* await = kuv_ast::get_node_if<kuv_ast::AwaitExpr>(&init->base())) init = &*await->arg;
    // From here on the shape is taken for granted: `std::get` throws on any other kind of node, so
    // a change to what `wrapper` builds has to be followed here.
    const auto& call = std::get<kuv_ast::CallExpr>(init->base());
    const auto& callee = *std::get<kuv_ast::Box<kuv_ast::Expr>>(call.callee.base());
    const auto& fn = std::get<kuv_ast::FnExpr>(callee.base());
    // Takes the last statement of the body as the return, so statements in front of it would do no
    // harm.
    const auto& ret = std::get<kuv_ast::ReturnStmt>(fn.function->body->stmts.back().base());
    for (const kuv_ast::PropOrSpread& prop : std::get<kuv_ast::ObjectLit>((*ret.arg)->base()).props) {
      const auto& shorthand = std::get<kuv_ast::Ident>(*std::get<kuv_ast::Box<kuv_ast::Prop>>(prop.base()));
      out.push_back(Id(shorthand).debug());
    }
  });
  return out;
}

// A wrapped module w with `export * from './c'`: the names the merged
// collection declares in c's export context join w's object after its own,
// unless the wrapper is awaited. Its `export * from` a package adds none,
// even when recorded.
TEST(ReexportLinking, AWrappedModuleReturnsWhatItsStarsPassOn) {
  struct Case {
    bool awaited;
    // "#C" is replaced below by the number of `c_export`, while "own#0" is compared as written.
    std::vector<std::string> expected;
  } cases[] = {
      {false, {"own#0", "x#C", "y#C"}},
      {true, {"own#0"}},
  };
  for (const Case& c : cases) {
    // Real files are loaded here, unlike in the table, because the id of w's object comes from the
    // bundler's scope. The entry passes the namespace `w` to a call as a value, so w is needed as
    // an object and gets such an id.
    Fixture f({{"/w/main.kuv", "import * as w from './w';\nlog(w);\n"},
               {"/w/w.kuv", "export * from './c';\nexport const own = 1;\n"},
               {"/w/c.kuv", "export const x = 1, y = 2;\n"}},
              {}, {{"/w/main.kuv|./w", "/w/w.kuv"}, {"/w/w.kuv|./c", "/w/c.kuv"}});
    auto main = f.load("/w/main.kuv", true);
    ASSERT_TRUE(main) << main.error().render();
    // Taken from the entry's one import, as module numbers are given out during loading and should
    // not be assumed.
    const ModuleId w = (*main)->imports->specifiers.front().first.module_id;
    const std::optional<Id> mod = f.bundler->scope().wrapped_esm_id(w);
    ASSERT_TRUE(mod) << "w is needed as one object";
    // Contexts picked by hand, not the ones loading gave to c, so that the expected names can be
    // written with fixed numbers.
    const uint32_t c_export = 500, package = 600;
    const HygieneContext link = f.bundler->link_ctxt();

    Ctx ctx;
    // The package's context is recorded as well, and ahead of c's. That `p` still stays out of the
    // object therefore has to come from the star's source being a package.
    ctx.wrapped_star_exports.insert(w, {HygieneContext(package), HygieneContext(c_export)});
    // Of the declarations, `x` and `y` should join the object, one made by linking and one a
    // module's own. `p` sits in the package's context, `default` is not passed on by `export *`,
    // and `z` is in context 501, which nobody re-exports.
    Modules modules = collection(f, {{w.value, Item::StarFromPackage, "", package},
                                     {w.value, Item::StarFrom, "", c_export},
                                     {2, Item::Linked, "x", c_export, 3},
                                     {2, Item::Linked, "p", package, 3},
                                     {2, Item::Linked, "default", c_export, 3},
                                     {2, Item::Own, "y", c_export, 3},
                                     {2, Item::Linked, "z", c_export + 1, 3}});
    // Wrapping lists a module's own names in the empty context.
    modules.append(w, wrapper(*mod, name("own", 0), c.awaited, link));
    auto done = kuv_bundler::inject_reexports(*f.bundler, ctx, HygieneContext(kEntryExport), modules);
    ASSERT_TRUE(done) << done.error().render();

    std::vector<std::string> expected;
    for (std::string text : c.expected) {
      // Replaces the final letter: "x#C" becomes "x#500".
      if (text.ends_with("#C")) text.replace(text.size() - 1, 1, std::to_string(c_export));
      expected.push_back(text);
    }
    EXPECT_EQ(properties(modules, *mod), expected) << (c.awaited ? "awaited" : "called");
    // Holds for the awaited wrapper too: the record is used up even though nothing was added to
    // its object.
    EXPECT_TRUE(ctx.wrapped_star_exports.empty()) << "what wrapping recorded is used once";
  }
}

// Asks for the set of contexts from which the entry can be reached through the remap. The entry
// belongs to it even with an empty remap, and a context needs just one way there: with 2 to {3, 4}
// and 4 to {1}, context 2 counts although 3 leads nowhere.
TEST(ReexportLinking, AContextIsExportedWhenAnyOfItsReExportersLeadsToTheEntry) {
  const HygieneContext entry(1);
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> remap;
    // The context asked about; the entry's is always 1 in these cases.
    uint32_t from;
    bool exported;
  } cases[] = {
      {"the entry's own", {}, 1, true},
      {"absent from the remap", {{3, {1}}}, 2, false},
      {"the first re-exporter leads there", {{2, {1, 3}}}, 2, true},
      {"a later re-exporter leads there", {{2, {3, 4}}, {4, {1}}}, 2, true},
      {"no re-exporter leads there", {{2, {3, 4}}, {4, {5}}}, 2, false},
      {"mapped to itself", {{2, {2}}}, 2, false},
      {"a loop beside the way there", {{2, {3}}, {3, {2, 1}}}, 2, true},
  };
  for (const Case& c : cases) {
    Ctx ctx;
    // Remaps may contain loops, such as 2 to 3 and 3 back to 2, so the search has to end on them
    // and still find the way from 3 to 1.
    for (const auto& [from, to] : c.remap) {
      std::vector<HygieneContext> targets;
      for (uint32_t target : to) targets.emplace_back(target);
      ctx.context_remap.insert(HygieneContext(from), std::move(targets));
    }
    EXPECT_EQ(ctx.contexts_reaching(entry).contains(HygieneContext(c.from)), c.exported) << c.what;
  }
}

}  // namespace reexports_test

namespace reexports_test {

// A package's names are not known to the bundle: its `export *` stays an
// outside module's and leads nowhere in the remap.
TEST(ReexportLinking, AStarFromAPackageIsNotRecordedAsARemap) {
  // Only "./a" is given a resolution. The package's star has none and is there to show that it
  // adds no key to the remap.
  Fixture f({{"/w/main.kuv", "export * from 'io.brenlo.kuv';\nexport * from './a';\n"},
             {"/w/a.kuv", "export const x = 1;\n"}},
            {}, {{"/w/main.kuv|./a", "/w/a.kuv"}});
  auto main = f.load("/w/main.kuv", true);
  ASSERT_TRUE(main) << main.error().render();
  // Looked up by source text, so the test does not depend on which of the two stars is stored
  // first.
  const kuv_bundler::Source* source =
      kuv_bundler::SourceIndex((*main)->exports->reexports).find(InternedStr("./a"));
  ASSERT_NE(source, nullptr);
  const ModuleId a = source->module_id;
  Ctx ctx;
  kuv_bundler::record_star_reexports(f.bundler->scope(), {(*main)->id, a}, ctx);
  // A single entry, with a's export context as the key and the entry's as the target. This is the
  // direction the hand-written remaps above use: from the module whose names are passed on to the
  // one passing them on.
  ASSERT_EQ(ctx.context_remap.size(), 1u);
  EXPECT_EQ(ctx.context_remap.key_at(0), f.bundler->scope().get_module(a)->export_ctxt());
  EXPECT_EQ(ctx.context_remap.value_at(0), std::vector<HygieneContext>{(*main)->export_ctxt()});
}

}  // namespace reexports_test

namespace reexports_test {

// Twenty chains of ten modules, each module passing on the next one's
// names with `export *`: every other chain closed into a ring, and the
// middle of each chain re-exported again by the next chain's head, so
// that some modules have two re-exporters. The entry imports names from
// each chain's head that only the chain carries there. On every pool
// setting the bundle reads the same, and each name it uses is declared.
TEST(ReexportLinking, ChainsRingsAndSharedModulesBundleTheSameOnAnyThreads) {
  // Two hundred modules, m0 to m199; chain number c owns the ten that start at c * 10.
  constexpr int kChains = 20, kLength = 10;
  std::vector<std::pair<std::string, std::string>> files;
  std::map<std::string, std::string> resolutions;
  auto path = [](int m) { return "/w/m" + std::to_string(m) + ".kuv"; };
  // Returns the declaration and also records how its path resolves, so every star has to be
  // written through this helper for the link to be found. The map must be complete before the
  // fixtures below are made from it.
  auto star = [&](int from, int to) {
    resolutions[path(from) + "|./m" + std::to_string(to)] = path(to);
    return "export * from './m" + std::to_string(to) + "';\n";
  };
  // `logged` is what the entry logs, `used` the names that print there.
  std::string imports, logged, used;
  auto add = [](std::string& list, const std::string& name) {
    list += (list.empty() ? "" : ", ") + name;
  };
  for (int chain = 0; chain < kChains; ++chain) {
    const int head = chain * kLength;
    for (int m = head; m < head + kLength; ++m) {
      std::string text;
      // For chain 1 these three lines link m10 to m11 and so on up to m19, close the ring from m19
      // back to m10, and let m10 pass on m5 as well. That gives m5 two re-exporters, m4 and m10.
      if (m + 1 < head + kLength) text += star(m, m + 1);
      if (m + 1 == head + kLength && chain % 2 == 1) text += star(m, head);
      if (m == head && chain > 0) text += star(m, head - kLength / 2);
      text += "export const v" + std::to_string(m) + " = " + std::to_string(m) + ";\n";
      files.emplace_back(path(m), text);
    }
    std::string list;
    // The last module of the chain and its middle one: v19 and v15 for chain 1, reached from m10
    // over nine and five stars.
    for (int n : {head + kLength - 1, head + kLength / 2}) {
      const std::string name = "v" + std::to_string(n);
      add(list, name);
      add(logged, name);
      add(used, name);
    }
    if (chain > 0) {
      // The previous chain's last name, through its middle.
      const std::string name = "v" + std::to_string(head - 1);
      // The previous chain's import already binds this name in the entry, so it needs another
      // local one: chain 0 imports `v9` and chain 1 imports `v9 as w1`.
      const std::string local = "w" + std::to_string(chain);
      add(list, name + " as " + local);
      add(logged, local);
      // The alias is gone once the bundle is linked, so the text expected in the call is `v9`
      // again, and `used` holds that name twice.
      add(used, name);
    }
    imports += "import { " + list + " } from './m" + std::to_string(head) + "';\n";
    resolutions["/w/main.kuv|./m" + std::to_string(head)] = path(head);
  }
  files.emplace_back("/w/main.kuv", imports + "console.log(" + logged + ");\n");

  // Text and names only, so an outcome can be kept and compared after the bundler that made it is
  // gone.
  struct Bundled {
    std::string code;
    std::vector<std::string> deps;
  };
  // Returns the outcome of the sequential run, which the checks below then examine. The second
  // function is called for each of the other settings.
  const Bundled first = kuv_bundler::test::under_every_pool_setting(
      [&] {
        // Every run loads all files into a fixture of its own; a shared one would already hold the
        // modules and leave later settings little to do.
        Fixture f({}, kuv_bundler::test::linking_only(), resolutions);
        for (const auto& [file, text] : files) f.loader->add_file(file, text);
        auto bundles = f.bundle("/w/main.kuv");
        // ASSERT_TRUE returns void and cannot be used in a function that returns a value, hence
        // the check and the empty outcome by hand.
        EXPECT_TRUE(bundles) << bundles.error().render();
        if (!bundles) return Bundled{};
        return Bundled{f.print(bundles->front().module), bundles->front().deps};
      },
      [](const Bundled& seen, const Bundled& first, const std::string& how) {
        // Compared as a bool, so a failure names the pool setting without printing two whole
        // bundles.
        EXPECT_TRUE(seen.code == first.code) << "the bundle's text differs on " << how;
        EXPECT_EQ(seen.deps, first.deps) << how;
      });
  // All two hundred modules are listed once each, and the entry itself is not counted.
  EXPECT_EQ(first.deps.size(), static_cast<size_t>(kChains * kLength));
  // No import may be left, since every file is linked in. The search is for the bare word, so the
  // modules' own texts must not contain it.
  EXPECT_EQ(first.code.find("import"), std::string::npos) << first.code;
  const std::string call = "console.log(" + used + ");";
  EXPECT_NE(first.code.find(call), std::string::npos) << "names keep their texts:\n" << first.code;
  size_t from = 0;
  // Splits the list at ", ". For the last name `end` becomes the size of the text, which puts
  // `from` past it and ends the loop.
  while (from < used.size()) {
    size_t end = used.find(", ", from);
    if (end == std::string::npos) end = used.size();
    const std::string name = used.substr(from, end - from);
    // The " = " behind the name matters: without it, looking for `v5` would be satisfied by the
    // declaration of `v55`.
    EXPECT_NE(first.code.find("val " + name + " = "), std::string::npos) << name << " is declared";
    from = end + 2;
  }
}

}  // namespace reexports_test
