// A module used as one namespace object, wrapped: the `export` keywords go,
// each export becomes a property of the object that `const mod = ...`
// builds after the module's statements, and the module's `export *`
// contexts are recorded for re-export linking.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_bundler/bundler/chunk/computed_key.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_common/failure.hpp"
#include "linked_source.hpp"
#include "record_dump.hpp"

namespace wrap_test {

using kuv_bundler::ExportToReturn;
using kuv_bundler::ModuleId;
using kuv_bundler::Modules;
using kuv_bundler::test::Fixture;
using kuv_bundler::test::LinkedSources;

// ------------------------------------------------------------ the folder

struct FoldCase {
  const char* source;
  const char* items;  // the folded items, printed
  const char* props;  // the namespace object's properties, described
  const char* error = "";
};

// The items folded one by one with one folder, printed, and the properties
// it collected, described; and its failure.
struct Folded {
  std::string items;
  std::string props;
  std::string error;
};

// A property of the namespace object, contexts spelt: "name" for a
// shorthand, "key: value" for a key and its value.
std::string describe(LinkedSources& sources, const kuv_ast::PropOrSpread& member) {
  const auto* prop = std::get_if<kuv_ast::Box<kuv_ast::Prop>>(&member.base());
  if (prop == nullptr) return "(spread)";
  auto spelt = [&](const kuv_ast::Ident& ident) {
    return ident.sym.str() + sources.spelling(ident.span.ctxt);
  };
  if (const auto* name = kuv_ast::get_node_if<kuv_ast::Ident>(&(*prop)->base())) return spelt(*name);
  const auto* pair = kuv_ast::get_node_if<kuv_ast::KeyValueProp>(&(*prop)->base());
  if (pair == nullptr) return "(other)";
  const auto* key = kuv_ast::get_node_if<kuv_ast::Ident>(&pair->key.base());
  const auto* value = kuv_ast::get_node_if<kuv_ast::Ident>(&pair->value->base());
  if (key == nullptr || value == nullptr) return "(other)";
  return spelt(*key) + ": " + spelt(*value);
}

Folded fold(LinkedSources& sources, const char* source, bool keep_lists = false) {
  kuv_ast::Module module = sources.parse(source);
  // The context that keeps an export list in place; no list has it unless
  // asked for.
  const kuv_common::HygieneContext kept = sources.context(99);
  ExportToReturn folder(kept);
  std::vector<kuv_ast::ModuleItem> items;
  {
    kuv_common::HygieneScope installed(sources.globals());
    for (kuv_ast::ModuleItem& item : module.body) {
      if (auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base()); decl && keep_lists) {
        if (auto* named = kuv_ast::get_node_if<kuv_ast::NamedExport>(&decl->base())) {
          named->span.ctxt = kept;
        }
      }
      items.push_back(kuv_visit::fold_with(std::move(item), folder));
    }
  }
  Folded out;
  if (folder.error()) out.error = folder.error()->render();
  // The printer leaves `export` out: an item still a module declaration
  // says so.
  for (kuv_ast::ModuleItem& item : items) {
    const bool decl = std::holds_alternative<kuv_ast::ModuleDecl>(item.base());
    out.items += (decl ? "[decl] " : "") + sources.print({std::move(item)});
  }
  for (const kuv_ast::PropOrSpread& prop : folder.take_props()) {
    out.props += (out.props.empty() ? "" : ", ") + describe(sources, prop);
  }
  return out;
}

TEST(ExportToReturn, EachExportBecomesAPlainStatementAndItsProperties) {
  const FoldCase cases[] = {
      // Variables give every name their patterns bind, in order, then the
      // function its own.
      {"export const a$1 = 1, { k: b$1 } = o;\nexport function f$1() {}\n",
       "val a$1 = 1;\nval { k: b$1  } = o;\nfun f$1() {}\n", "a, b, f"},
      {"export class C$1 {}\n", "open class C$1 {\n}\n", "C"},
      // A list without source goes; the key is the exported name in no
      // context, the value the local binding.
      {"export { x$1 as y$2 };\n", ";\n", "y: x$1"},
      {"export { x$1 };\n", ";\n", "x"},
      {"export { x$1 as y$2 } from './m';\n", "[decl] { x$1 as y$2 } from \"./m\";\n", "y: x$1"},
      // Namespace and default specifiers give nothing.
      {"export * as ns from './m';\n", "[decl] * as ns from \"./m\";\n", ""},
      {"export default function g$1() {}\n", "fun g$1() {}\n", "default: g$1"},
      // Without a name, one of its own that no source can write.
      {"export default function () {}\n", "fun _default_decl$?() {}\n",
       "default: _default_decl$?"},
      {"export default class {}\n", "open class _default_decl$? {\n}\n",
       "default: _default_decl$?"},
      {"export default 1 + 2;\n", ";\n", ""},
      {"export default interface I {}\n", ";\n", ""},
      {"export * from './c';\n", "[decl] * from \"./c\";\n", ""},
      {"import { a$1 } from './a';\nlog(a$1);\n", "[decl] import ./a.a$1;\nlog(a$1);\n", ""},
      // Nothing exported, nothing to return.
      {"const v$1 = 1;\n", "val v$1 = 1;\n", ""},
      // Types are no values: loading and preparation leave none exported.
      // What follows a failure stays as it was.
      {"export interface I {}\nexport const a = 1;\n",
       "[decl] interface I {\n}\n[decl] val a = 1;\n", "",
       "internal error: entered unreachable code"},
      {"export type T = number;\n", "[decl] typealias T = Number;\n", "",
       "internal error: entered unreachable code"},
      {"export enum E { A }\n",
       "[decl] enum class E(override val value: Int) : KUVEnumInt {\n    A\n}\n", "",
       "internal error: entered unreachable code"},
      {"export { x as 'a-b' };\n", "[decl] { x as \"a-b\" };\n", "",
       "not implemented: module string names unimplemented"},
      {"export { 'a-b' as x } from './m';\n", "[decl] { \"a-b\" as x } from \"./m\";\n", "",
       "not implemented: module string names unimplemented"},
  };
  for (const FoldCase& c : cases) {
    LinkedSources sources;
    const Folded folded = fold(sources, c.source);
    EXPECT_EQ(folded.items, c.items) << c.source;
    EXPECT_EQ(folded.props, c.props) << c.source;
    EXPECT_EQ(folded.error, c.error) << c.source;
  }
}

TEST(ExportToReturn, AListInTheKeptContextStaysAndStillGivesItsProperty) {
  LinkedSources sources;
  const Folded folded = fold(sources, "export { x$1 as y$2, z$1 };\n", true);
  EXPECT_EQ(folded.items, "[decl] { x$1 as y$2, z$1 };\n");
  EXPECT_EQ(folded.props, "y: x$1, z");
  EXPECT_EQ(folded.error, "");
}

// One folder over a whole collection: it meets the items in the
// collection's order and each is replaced by what it returns.
struct Numbering : kuv_visit::Fold<Numbering> {
  LinkedSources& sources;
  std::string met;

  explicit Numbering(LinkedSources& s) : sources(s) {}

  kuv_ast::ModuleItem fold_module_item(kuv_ast::ModuleItem item) {
    met += sources.print({std::move(item)});
    return sources.parse("n" + std::to_string(count++) + "();").body.front();
  }

 private:
  size_t count = 0;
};

TEST(ModulesFoldWith, EveryItemIsReplacedInTheCollectionsOrder) {
  LinkedSources sources;
  Modules modules = Modules::from(ModuleId(0), sources.parse("own0(); own1();"), sources.link(), {});
  modules.push_all(Modules::from(ModuleId(1), sources.parse("other();"), sources.link(), {}));
  modules.append(ModuleId(0), sources.parse("late();").body.front());
  modules.prepend(ModuleId(1), sources.parse("early();").body.front());
  Numbering folder(sources);
  modules.fold_with(folder);
  EXPECT_EQ(folder.met, "early();\nown0();\nown1();\nother();\nlate();\n");
  EXPECT_EQ(sources.walk(modules), "1: n0();\n0: n1();\n0: n2();\n1: n3();\n0: n4();\n");
}

// ------------------------------------------------------------ the wrapping

// A program whose entry uses ./m as a namespace object, loaded; `m` is
// prepared for merging up to the wrapping.
struct Wrapped {
  Fixture f;
  kuv_bundler::test::ContextNames names;
  std::optional<kuv_bundler::TransformedModule> m;

  explicit Wrapped(std::string m_source)
      : f({{"/w/main.kuv", "import * as m from './m';\nlog(m);\n"},
           {"/w/m.kuv", std::move(m_source)},
           {"/w/c.kuv", "export const c = 1;\n"}},
          {}, {{"/w/main.kuv|./m", "/w/m.kuv"}, {"/w/m.kuv|./c", "/w/c.kuv"}}),
        names(load_first(f), {"/w/main.kuv", "/w/m.kuv", "/w/c.kuv"}) {
    m = f.bundler->scope().get_module(names.ids[1]);
  }

  static kuv_bundler::Bundler& load_first(Fixture& f) {
    auto loaded = f.load("/w/main.kuv", true);
    EXPECT_TRUE(loaded) << loaded.error().render();
    return *f.bundler;
  }

  // m's items after its imports and exports are rewritten, as a collection.
  Modules prepared() {
    kuv_common::HygieneScope installed(f.bundler->globals());
    std::vector<kuv_ast::ModuleItem> extra;
    auto rewritten = f.bundler->handle_imports_and_exports(*m, m->module->body, extra);
    EXPECT_TRUE(rewritten) << rewritten.error().render();
    Modules modules = Modules::from(m->id, kuv_ast::Module{.span = {}, .body = std::move(*rewritten),
                                                           .package = {}},
                                    f.bundler->link_ctxt(), {});
    for (kuv_ast::ModuleItem& item : extra) modules.append(m->id, std::move(item));
    return modules;
  }

  kuv_common::Result<void> wrap(kuv_bundler::Ctx& ctx, ModuleId id, Modules& modules) {
    kuv_common::HygieneScope installed(f.bundler->globals());
    return kuv_bundler::wrap_esm(*f.bundler, ctx, id, modules, false);
  }

  std::string print(Modules modules) {
    kuv_ast::Module module{.span = {}, .body = {}, .package = {}};
    modules.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) { module.body.push_back(item); });
    return f.print(module) + "names:" + names.idents(module);
  }
};

TEST(WrapEsm, TheObjectHoldsEveryExportAndIsBuiltAfterTheModule) {
  Wrapped w("const hidden = 1;\nexport const a = hidden;\nexport function f() {}\n"
            "export { hidden as shown };\nexport default function () {}\n");
  ASSERT_TRUE(w.m);
  kuv_bundler::Ctx ctx;
  Modules modules = w.prepared();
  ASSERT_TRUE(w.wrap(ctx, w.m->id, modules));
  // The module's own list first, then the lists preparation added after
  // it; each key in no context, each value the module's own binding.
  EXPECT_EQ(w.print(std::move(modules)),
            "val hidden = 1;\n"
            "val a = hidden;\n"
            "val a = a;\n"
            "fun f() {}\n"
            "val f = f;\n"
            "val shown = hidden;\n"
            ";\n"
            "fun default() {}\n"
            "val default = default;\n"
            "val default = default;\n"
            ";\n;\n;\n"
            "val mod = (fun() {\n"
            "    return object : KUVJSONObject() {\n"
            "        var shown = hidden\n"
            "        var a = a\n"
            "        var f = f\n"
            "        var default = default\n"
            "    };\n"
            "}\n"
            ")();\n"
            "names: hidden@/w/m.kuv.local a@/w/m.kuv.local hidden@/w/m.kuv.local a@/w/m.kuv.export "
            "a@/w/m.kuv.local f@/w/m.kuv.local f@/w/m.kuv.export f@/w/m.kuv.local "
            "shown@/w/m.kuv.export hidden@/w/m.kuv.local default@other0 default@/w/m.kuv.local "
            "default@other0 default@/w/m.kuv.export default@/w/m.kuv.local mod@/w/m.kuv.export "
            "shown@empty hidden@/w/m.kuv.local a@empty a@/w/m.kuv.local f@empty f@/w/m.kuv.local "
            "default@empty default@/w/m.kuv.local");
  EXPECT_TRUE(ctx.wrapped_star_exports.empty());
}

TEST(WrapEsm, ExportListsOfReExportedNamesAreAddedBackAndStarsRecorded) {
  Wrapped w("export * from './c';\nexport * from 'io.brenlo.kuv';\nexport const a = 1;\n");
  ASSERT_TRUE(w.m);
  kuv_bundler::Ctx ctx;
  // Some module re-exports m with `export *`: its lists must stay for the
  // re-export linking to find.
  ctx.context_remap.insert(w.m->export_ctxt(), {w.f.bundler->link_ctxt()});
  Modules modules = w.prepared();
  kuv_common::HygieneContext star;
  modules.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    const auto* all = decl ? kuv_ast::get_node_if<kuv_ast::ExportAll>(&decl->base()) : nullptr;
    if (all != nullptr && all->src->value.view() == "./c") star = all->span.ctxt;
  });
  ASSERT_TRUE(w.wrap(ctx, w.m->id, modules));
  // The stars stay for merging; the list of `a` comes back after the
  // module, the object still gets `a`.
  EXPECT_EQ(w.print(std::move(modules)),
            "* from \"./c\";\n"
            "* from \"io.brenlo.kuv\";\n"
            "val a = 1;\n"
            "val a = a;\n"
            ";\n"
            "{ a as a };\n"
            "val mod = (fun() {\n"
            "    return object : KUVJSONObject() {\n"
            "        var a = a\n"
            "    };\n"
            "}\n"
            ")();\n"
            "names: a@/w/m.kuv.local a@/w/m.kuv.export a@/w/m.kuv.local a@/w/m.kuv.local "
            "a@/w/m.kuv.export mod@/w/m.kuv.export a@empty a@/w/m.kuv.local");
  // Only the bundled source's: the package's names are not known.
  std::lock_guard lock(ctx.wrapped_star_exports_mutex);
  ASSERT_EQ(ctx.wrapped_star_exports.size(), 1u);
  EXPECT_EQ(*ctx.wrapped_star_exports.find(w.m->id),
            std::vector<kuv_common::HygieneContext>{star});
}

// How the last item appended for `id` builds the object: "plain" for
// `const mod = function () {...}()` in the linker's context, "await async"
// for `const mod = await async function () {...}()`, else what is wrong.
std::string wrapper_shape(const Modules& modules, ModuleId id) {
  const kuv_bundler::ItemList* appended = modules.appended_items().find(id);
  if (appended == nullptr || appended->empty()) return "nothing appended";
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&appended->back().base());
  const auto* decl = stmt ? kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
  const auto* var = decl ? kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::VarDecl>>(&decl->base())
                         : nullptr;
  if (var == nullptr || (*var)->kind != kuv_ast::VarDeclKind::Const ||
      (*var)->span.ctxt != modules.link_ctxt() || (*var)->decls.size() != 1 ||
      !(*var)->decls.front().init) {
    return "not one const in the linker's context";
  }
  const kuv_ast::Expr* init = &**(*var)->decls.front().init;
  std::string shape;
  if (const auto* awaited = kuv_ast::get_node_if<kuv_ast::AwaitExpr>(&init->base())) {
    shape = "await ";
    init = &*awaited->arg;
  }
  const auto* call = kuv_ast::get_node_if<kuv_ast::CallExpr>(&init->base());
  const auto* callee = call ? std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call->callee.base()) : nullptr;
  const auto* fn = callee ? kuv_ast::get_node_if<kuv_ast::FnExpr>(&(*callee)->base()) : nullptr;
  if (fn == nullptr || !call->args.empty()) return shape + "no call of a function";
  return shape + (fn->function->is_async ? "async" : "plain");
}

TEST(WrapEsm, ATopLevelAwaitMakesTheFunctionAsyncAndItsCallAwaited) {
  const struct {
    const char* source;
    bool awaited;
  } cases[] = {
      {"export const a = await load();\n", true},
      {"for await (const x of xs) log(x);\nexport const a = 1;\n", true},
      // Awaits inside functions are theirs.
      {"export async function f() {\n  await load();\n}\n", false},
      {"export const g = async () => await load();\n", false},
  };
  for (const auto& c : cases) {
    Wrapped w(c.source);
    ASSERT_TRUE(w.m) << c.source;
    kuv_bundler::Ctx ctx;
    Modules modules = w.prepared();
    ASSERT_TRUE(w.wrap(ctx, w.m->id, modules)) << c.source;
    EXPECT_EQ(wrapper_shape(modules, w.m->id), c.awaited ? "await async" : "plain") << c.source;
  }
}

TEST(WrapEsm, AModuleNotMarkedForWrappingIsRefused) {
  Wrapped w("export const a = 1;\n");
  kuv_bundler::Ctx ctx;
  // c is bundled but nobody uses it as a namespace object.
  const ModuleId c = w.names.ids[2];
  Modules modules = Modules::empty(w.f.bundler->link_ctxt());
  // Planning never wraps such a module: a broken invariant.
  const unsigned long long reported = kuv_common::internal_failures_reported();
  auto wrapped = w.wrap(ctx, c, modules);
  ASSERT_FALSE(wrapped);
  EXPECT_EQ(wrapped.error().render(),
            "failed to handle: " + c.debug() + " should not be wrapped with a function");
  EXPECT_EQ(kuv_common::internal_failures_reported(), reported + 1);
}

}  // namespace wrap_test
