/*
 * Rewrites syntax trees on both sides of a CommonJS module. RequireReplacer turns the code that
 * requires or imports it into calls of a `load` function, and wrap_module turns the module itself
 * into the declaration of a loader under the identifier its caller passes. What a new identifier
 * refers to depends on its hygiene context as well as its text, so each one built here is given
 * its context on purpose. DefaultHandler and RequireReplacer edit a tree in place as visitors,
 * while wrap_module consumes its module and runs Remapper over it before moving the statements
 * out.
 */
#include "kuv_bundler/bundler/chunk/cjs.hpp"

#include <string>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_ast/json_writer.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"
#include "kuv_bundler/bundler/helpers.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_bundler {

namespace {

using kuv_ast::get_node_if;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

kuv_ast::Pat binding(kuv_ast::Ident ident) {
  return kuv_ast::Pat(kuv_ast::BindingIdent::from(std::move(ident)));
}

// `<load>()`, the call without a span.
kuv_ast::Expr call_of(const kuv_ast::Ident& load) {
  // The identifier is copied into the call, so one `load` can serve several calls.
  return kuv_ast::Expr(kuv_ast::build::call(kuv_ast::Expr(load), {}));
}

kuv_ast::Stmt var_decl(SourceSpan span, std::vector<kuv_ast::VarDeclarator> decls) {
  return kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::build::boxed(kuv_ast::VarDecl{
      .span = span, .kind = kuv_ast::VarDeclKind::Var, .declare = false,
      .decls = std::move(decls)})));
}

kuv_ast::VarDeclarator declarator(SourceSpan span, kuv_ast::Pat name, kuv_ast::Expr init) {
  return kuv_ast::VarDeclarator{.span = span,
                                .name = std::move(name),
                                .init = kuv_ast::build::boxed(std::move(init)),
                                .definite = false};
}

// The declaration's tree in its JSON form, for a message that shows what
// could not be wrapped.
std::string debug_dump(const kuv_ast::ModuleDecl& decl) {
  // The serializer takes a whole module, so a copy of the declaration is put into one that holds
  // nothing else.
  kuv_ast::Module holder;
  holder.body.emplace_back(decl);
  std::string out;
  kuv_ast::serialize_module(holder, out);
  // Only the one item of the holder's body.
  const std::string_view opening = "\"body\":[";
  // Keeps what stands between the bracket that opens `body` and the last `]`:
  // `{"body":[X],"k":null}` gives `X`. If either is not found, the whole text is returned, so the
  // message still shows something.
  const size_t start = out.find(opening);
  const size_t end = out.rfind(']');
  if (start == std::string::npos || end == std::string::npos || end < start) return out;
  return out.substr(start + opening.size(), end - start - opening.size());
}

}  // namespace

// The lookup key is text and context together: a variable called `module` in a context the map
// does not list is not found and stays as it is.
void Remapper::visit_mut_ident(kuv_ast::Ident& ident) {
  auto found = map_.find(Id(ident));
  if (found != map_.end()) ident.span.ctxt = found->second;
}

// Children are visited before the expression itself, so the `module` built below is not visited
// again. `default.a` becomes `module.exports.a`.
void DefaultHandler::visit_mut_expr(kuv_ast::Expr& expr) {
  kuv_visit::visit_mut_expr(*this, expr);
  const auto* ident = get_node_if<kuv_ast::Ident>(&expr.base());
  if (ident == nullptr || ident->sym.view() != "default") return;
  // Copied out first, because assigning to `expr` destroys the identifier that `ident` points to.
  const SourceSpan span = ident->span;
  expr = kuv_ast::Expr(kuv_ast::MemberExpr{
      .span = span,
      .obj = kuv_ast::build::boxed(
          kuv_ast::build::ident_expr("module", SourceSpan().with_ctxt(local_ctxt_))),
      .prop = kuv_ast::MemberProp(kuv_ast::build::ident("exports")),
  });
}

// Nested calls come first, so in `require('./a')(require('./b'))` both inner calls are replaced
// before the outer one is looked at, and the outer one then no longer matches.
void RequireReplacer::visit_mut_call_expr(kuv_ast::CallExpr& call) {
  kuv_visit::visit_mut_call_expr(*this, call);
  auto* callee = get_node_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee.base());
  const auto* name = callee != nullptr ? get_node_if<kuv_ast::Ident>(&(*callee)->base()) : nullptr;
  // Exactly one argument, and below it a string literal: `require(path)` and `require('./a', x)`
  // stay calls of `require`.
  if (name == nullptr || name->sym.view() != "require" || call.args.size() != 1) return;
  const auto* lit = get_node_if<kuv_ast::Lit>(&call.args.front().expr->base());
  const auto* src = lit != nullptr ? get_node_if<kuv_ast::Str>(&lit->base()) : nullptr;
  // A package stays outside.
  if (src == nullptr || Bundler::is_external(src->value.view())) return;
  // The new identifier takes the position and context of the `require` it replaces. It is built
  // before the callee is assigned, since that assignment frees what `name` points to.
  kuv_ast::Ident load = kuv_ast::Ident::new_(InternedStr("load"), name->span);
  call.callee = kuv_ast::Callee(kuv_ast::build::boxed(kuv_ast::Expr(std::move(load))));
  call.args.clear();
  call.type_args = std::nullopt;
  did_replace_ = true;
}

// Calls inside the item are replaced first, then the item itself if it is an import. After a
// failure the remaining items are left alone, which is how the first error is the one kept.
void RequireReplacer::visit_mut_module_item(kuv_ast::ModuleItem& item) {
  if (failed_) return;
  kuv_visit::visit_mut_module_item(*this, item);
  if (!replace_imports_) return;
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  const auto* import = decl != nullptr ? get_node_if<kuv_ast::ImportDecl>(&decl->base()) : nullptr;
  if (import == nullptr) return;
  auto replaced = replace_import(*import);
  if (!replaced) {
    failed_ = std::move(replaced).error();
    return;
  }
  // An empty optional leaves the import in place. The assignment frees the declaration `import`
  // points to, so nothing may read it afterwards.
  if (*replaced) item = std::move(**replaced);
}

kuv_common::Result<std::optional<kuv_ast::ModuleItem>> RequireReplacer::replace_import(
    const kuv_ast::ImportDecl& decl) {
  const Source* source = sources_.find(decl.src->value);
  // An import whose path is not among the module's recorded sources stays an import.
  if (source == nullptr) return std::nullopt;
  const std::optional<TransformedModule> imported = bundler_.scope().get_module(source->module_id);
  if (!imported) {
    kuv_common::internal_failure("Module " + source->module_id.display() + " is not registered");
  }
  // The import stays only if the module is ES6 and not marked as CommonJS; failing either
  // condition sends it through the loader.
  if (!bundler_.scope().is_cjs(source->module_id) && imported->is_es6) return std::nullopt;

  // The loader that the imported module's own wrapping declares.
  const kuv_ast::Ident load =
      kuv_ast::Ident::new_(InternedStr("load"), decl.span.with_ctxt(imported->export_ctxt()));
  did_replace_ = true;
  // `import './a'` binds no name, but the call must remain for the module to run, so it becomes
  // the statement `load();`.
  if (decl.specifiers.empty()) {
    return kuv_ast::ModuleItem(kuv_ast::build::expr_stmt(call_of(load)));
  }

  // A namespace import binds the loader's result whole; the other names of
  // the declaration are then read off that binding.
  std::optional<kuv_ast::VarDeclarator> whole;
  std::vector<kuv_ast::ObjectPatProp> props;
  for (const kuv_ast::ImportSpecifier& specifier : decl.specifiers) {
    if (const auto* ns = get_node_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base())) {
      whole = declarator(ns->span, binding(ns->local), call_of(load));
    } else if (const auto* def = get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
      props.emplace_back(kuv_ast::KeyValuePatProp{
          .key = kuv_ast::PropName(kuv_ast::build::ident("default")),
          .value = kuv_ast::build::boxed(binding(def->local)),
      });
    } else {
      const auto& named = std::get<kuv_ast::ImportNamedSpecifier>(specifier.base());
      // `{ a }` needs no separate key: the local name is also the property that is read.
      if (!named.imported) {
        props.emplace_back(kuv_ast::AssignPatProp{
            .span = named.span, .key = named.local, .value = std::nullopt});
        continue;
      }
      // A string name, as in `import { "x y" as z }`, is reported as an error.
      const auto* imported_name = get_node_if<kuv_ast::Ident>(&named.imported->base());
      if (imported_name == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
      props.emplace_back(kuv_ast::KeyValuePatProp{
          .key = kuv_ast::PropName(*imported_name),
          .value = kuv_ast::build::boxed(binding(named.local)),
      });
    }
  }

  std::vector<kuv_ast::VarDeclarator> decls;
  // `import d, { a, b as c }` gives `var { default: d, a, b: c } = load()`. With a namespace,
  // `import d, * as ns` gives `var ns = load(), { default: d } = ns`: the loader is called once,
  // and `ns` must be declared first because the pattern reads it.
  kuv_ast::Expr from = call_of(load);
  if (whole) {
    const auto& ns = std::get<kuv_ast::BindingIdent>(whole->name.base());
    from = kuv_ast::Expr(ns.id);
    decls.push_back(std::move(*whole));
  }
  if (!props.empty()) {
    decls.push_back(declarator(decl.span,
                               kuv_ast::Pat(kuv_ast::ObjectPat{.span = {},
                                                               .props = std::move(props),
                                                               .optional = false,
                                                               .type_ann = std::nullopt}),
                               std::move(from)));
  }
  return kuv_ast::ModuleItem(var_decl(decl.span, std::move(decls)));
}

kuv_common::Result<kuv_ast::Stmt> wrap_module(kuv_common::HygieneContext helper_ctxt,
                                              kuv_common::HygieneContext unresolved_ctxt,
                                              kuv_common::HygieneContext local_ctxt,
                                              kuv_ast::Ident load, kuv_ast::Module module) {
  // Both names move to the context that the parameters below are built with; this is what binds
  // the module's references to them. It has to happen while the statements are still in the
  // module.
  Remapper remapper({{Id(InternedStr("module"), unresolved_ctxt), local_ctxt},
                     {Id(InternedStr("exports"), unresolved_ctxt), local_ctxt}});
  for (kuv_ast::ModuleItem& item : module.body) remapper.visit_mut_module_item(item);

  std::vector<kuv_ast::Stmt> stmts;
  stmts.reserve(module.body.size());
  for (kuv_ast::ModuleItem& item : module.body) {
    if (const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base())) {
      // One import or export at the top level fails the whole wrapping, and the statements moved
      // so far are dropped with it.
      return kuv_common::fail("module item found but is_es6 is false: " + debug_dump(*decl));
    }
    stmts.push_back(std::move(std::get<kuv_ast::Stmt>(item.base())));
  }

  auto param = [&](const char* name) {
    return kuv_ast::Param{.span = {},
                          .decorators = {},
                          .pat = binding(kuv_ast::build::ident(name, SourceSpan().with_ctxt(local_ctxt)))};
  };
  std::vector<kuv_ast::Param> params;
  params.push_back(param("module"));
  params.push_back(param("exports"));
  kuv_ast::Expr function(kuv_ast::FnExpr{
      .ident = std::nullopt,
      .function = kuv_ast::build::boxed(kuv_ast::Function{
          .params = std::move(params),
          .decorators = {},
          .span = {},
          .body = kuv_ast::BlockStmt{.span = module.span, .stmts = std::move(stmts)},
          .is_generator = false,
          .is_async = false,
          .type_params = std::nullopt,
          .return_type = std::nullopt,
      }),
  });

  // `bind` fixes the function as the helper's first argument, so a later `load()` amounts to
  // calling the helper with that function. The `void 0` only fills the place of `this`.
  kuv_ast::Expr callee(kuv_ast::MemberExpr{
      .span = {},
      .obj = kuv_ast::build::boxed(kuv_ast::build::ident_expr(
          InternedStr(kRequireHelperName), SourceSpan().with_ctxt(helper_ctxt))),
      .prop = kuv_ast::MemberProp(kuv_ast::build::ident("bind")),
  });
  std::vector<kuv_ast::ExprOrSpread> args;
  args.push_back(kuv_ast::build::arg(kuv_ast::Expr(kuv_ast::UnaryExpr{
      .span = {},
      .op = kuv_ast::UnaryOp::Void,
      .arg = kuv_ast::build::boxed(kuv_ast::Expr(kuv_ast::Lit(
          kuv_ast::Number{.span = {}, .value = 0.0, .raw = std::nullopt}))),
  })));
  args.push_back(kuv_ast::build::arg(std::move(function)));

  std::vector<kuv_ast::VarDeclarator> decls;
  decls.push_back(declarator({}, binding(std::move(load)),
                             kuv_ast::Expr(kuv_ast::build::call(std::move(callee), std::move(args)))));
  return var_decl({}, std::move(decls));
}

}  // namespace kuv_bundler
