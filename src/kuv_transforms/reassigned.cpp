/*
 * Gives functions, arrows and constructors a local `var` copy of each parameter their body writes
 * to. Each visitor method first gathers the candidate names from its parameter list, then
 * `parse_reassigned` walks the body with an `AssignmentCollector` and prepends the copies, and
 * last the visitor descends so that nested functions get the same treatment. Names are compared as
 * interned symbols. Parameters that are destructured have no single name and are never candidates.
 */
#include "kuv_transforms/reassigned.hpp"

#include <algorithm>
#include <utility>

namespace kuv_transforms {
namespace reassigned {
namespace {

using kuv_common::InternedStr;

// `x = 1`: the name of a parameter with a default value.
const kuv_ast::Ident* default_name(const kuv_ast::AssignPat& assign) {
  // A destructured left side, as in `{ a } = {}`, gives null, so the parameter is no candidate.
  const auto* ident = std::get_if<kuv_ast::BindingIdent>(&*assign.left);
  return ident != nullptr ? &ident->id : nullptr;
}

// The parameter's own name when the pattern binds exactly one identifier:
// `x`, `x = 1`, `...x`.
const kuv_ast::Ident* param_name(const kuv_ast::Pat& pat) {
  if (const auto* ident = std::get_if<kuv_ast::BindingIdent>(&pat)) return &ident->id;
  if (const auto* assign = std::get_if<kuv_ast::AssignPat>(&pat)) return default_name(*assign);
  if (const auto* rest = std::get_if<kuv_ast::RestPat>(&pat)) {
    if (const auto* ident = std::get_if<kuv_ast::BindingIdent>(&*rest->arg)) return &ident->id;
  }
  return nullptr;
}

// A pattern without a single name adds nothing, so the list may be shorter than the parameter list
// and its indexes do not match parameter positions.
void push_name(std::vector<InternedStr>& out, const kuv_ast::Pat& pat) {
  if (const kuv_ast::Ident* name = param_name(pat)) out.push_back(name->sym);
}

// Sees through parentheses, so `(x) = 1` and `(x)++` count as writes to `x`. A member target such
// as `x.y` gives null: it changes what `x` refers to, not `x` itself.
const kuv_ast::Ident* bare_ident(const kuv_ast::Expr& expr) {
  return std::get_if<kuv_ast::Ident>(&kuv_ast::Expr::unwrap_parens(expr));
}

// Finds which candidates the walked code writes to.
class AssignmentCollector : public kuv_visit::VisitSkipTypeEntries<AssignmentCollector> {
 public:
  explicit AssignmentCollector(std::vector<InternedStr> params) : params_(std::move(params)) {}

  // The target comes in one of three shapes: a plain identifier, an expression, or a destructuring
  // pattern. With `x` as the candidate, `y = x = 1` first offers `y`, which `found` ignores, and
  // the walk at the end then reaches the inner assignment and records `x`.
  void visit_assign_expr(const kuv_ast::AssignExpr& assign) {
    if (const kuv_ast::Ident* target = assign.left.as_ident()) {
      found(*target);
    } else if (const kuv_ast::Expr* target = assign.left.as_expr()) {
      if (const kuv_ast::Ident* ident = bare_ident(*target)) found(*ident);
    } else if (const auto* pat = std::get_if<kuv_ast::Box<kuv_ast::Pat>>(&assign.left)) {
      target_names(**pat);
    }
    // The target's computed parts and the value may assign as well.
    kuv_visit::visit_assign_expr(*this, assign);
  }

  void visit_update_expr(const kuv_ast::UpdateExpr& update) {
    if (const kuv_ast::Ident* ident = bare_ident(*update.arg)) found(*ident);
    // The operand can hold writes of its own, as in `a[x = 1]++`, so the walk goes on into it.
    kuv_visit::visit_update_expr(*this, update);
  }

  // Moves the result out, so call it once, after the last statement has been walked.
  std::vector<InternedStr> take() { return std::move(reassigned_); }

 private:
  void found(const kuv_ast::Ident& ident) {
    // Names that are not candidates are dropped here, so callers can offer every identifier they
    // meet.
    if (std::find(params_.begin(), params_.end(), ident.sym) == params_.end()) return;
    // Keeps the first occurrence alone; a second entry would put two declarations of the same name
    // into the body.
    if (std::find(reassigned_.begin(), reassigned_.end(), ident.sym) != reassigned_.end()) return;
    reassigned_.push_back(ident.sym);
  }

  // The names a destructuring assignment target writes.
  void target_names(const kuv_ast::Pat& pat) {
    // Recurses until it reaches names. For `[a, { b: c, d = 1 }, ...e] = v` it offers `a`, `c`,
    // `d` and `e`; `b` is a property key and is not written.
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, kuv_ast::BindingIdent>) {
            found(p.id);
          } else if constexpr (std::is_same_v<T, kuv_ast::ArrayPat>) {
            for (const auto& elem : p.elems) {
              // An array pattern can have holes, as in `[, x]`, and these hold no element.
              if (elem) target_names(*elem);
            }
          } else if constexpr (std::is_same_v<T, kuv_ast::ObjectPat>) {
            for (const kuv_ast::ObjectPatProp& prop : p.props) {
              if (const auto* kv = std::get_if<kuv_ast::KeyValuePatProp>(&prop)) {
                target_names(*kv->value);
              } else if (const auto* shorthand = std::get_if<kuv_ast::AssignPatProp>(&prop)) {
                found(shorthand->key);
              } else if (const auto* rest = std::get_if<kuv_ast::RestPat>(&prop)) {
                target_names(*rest->arg);
              }
            }
          } else if constexpr (std::is_same_v<T, kuv_ast::AssignPat>) {
            target_names(*p.left);
          } else if constexpr (std::is_same_v<T, kuv_ast::RestPat>) {
            target_names(*p.arg);
          } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::Expr>>) {
            // An element may be any assignable expression; `[o.p] = v` writes no bare name and
            // adds nothing.
            if (const kuv_ast::Ident* ident = bare_ident(*p)) found(*ident);
          }
        },
        pat.base());
  }

  std::vector<InternedStr> params_;
  std::vector<InternedStr> reassigned_;
};

// Builds `var name = name;`. The initializer has to mean the parameter, which is why the copy
// belongs ahead of every statement that uses the name.
kuv_ast::Stmt local_copy(InternedStr name) {
  std::vector<kuv_ast::VarDeclarator> decls;
  decls.push_back(kuv_ast::VarDeclarator{
      .span = {},
      .name = kuv_ast::BindingIdent::from(kuv_ast::Ident::new_(name, {})),
      .init = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Ident::new_(name, {})),
      .definite = false,
  });
  return kuv_ast::Decl(kuv_ast::VarDecl{
      .span = {}, .kind = kuv_ast::VarDeclKind::Var, .declare = false, .decls = std::move(decls)});
}

}  // namespace

std::vector<InternedStr> parse_params_pats(const std::vector<kuv_ast::Pat>& params) {
  std::vector<InternedStr> out;
  for (const kuv_ast::Pat& pat : params) push_name(out, pat);
  return out;
}

std::vector<InternedStr> parse_params(const std::vector<kuv_ast::Param>& params) {
  std::vector<InternedStr> out;
  for (const kuv_ast::Param& param : params) push_name(out, param.pat);
  return out;
}

std::vector<InternedStr> parse_params_constructor(
    const std::vector<kuv_ast::ParamOrTsParamProp>& params) {
  std::vector<InternedStr> out;
  for (const kuv_ast::ParamOrTsParamProp& param : params) {
    if (const auto* plain = std::get_if<kuv_ast::Param>(&param)) {
      push_name(out, plain->pat);
      continue;
    }
    // Whatever is not a plain parameter must be a parameter property, and its inner pattern either
    // an identifier or one with a default; `std::get` throws on anything else. `private x = 1`
    // gives `x`.
    const auto& prop = std::get<kuv_ast::TsParamProp>(param);
    if (const auto* ident = std::get_if<kuv_ast::BindingIdent>(&prop.param)) {
      out.push_back(ident->id.sym);
    } else if (const kuv_ast::Ident* name =
                   default_name(std::get<kuv_ast::AssignPat>(prop.param))) {
      out.push_back(name->sym);
    }
  }
  return out;
}

void parse_reassigned(std::vector<InternedStr> params, std::vector<kuv_ast::Stmt>& statements) {
  if (params.empty()) return;
  AssignmentCollector collector(std::move(params));
  // The whole body is walked before anything is changed, because a write in the last statement
  // still needs its copy at the top.
  for (const kuv_ast::Stmt& stmt : statements) kuv_visit::visit_with(stmt, collector);
  std::vector<InternedStr> names = collector.take();
  if (names.empty()) return;
  // With candidates `a` and `b`, the body `b = 1; a++;` becomes `var b = b; var a = a; b = 1;
  // a++;`. Both early returns above leave `statements` untouched.
  std::vector<kuv_ast::Stmt> body;
  body.reserve(names.size() + statements.size());
  for (InternedStr name : names) body.push_back(local_copy(name));
  for (kuv_ast::Stmt& stmt : statements) body.push_back(std::move(stmt));
  statements = std::move(body);
}

}  // namespace reassigned

void Reassigned::visit_mut_function(kuv_ast::Function& function) {
  // A function without a body has nowhere to put a copy, but is still walked below.
  if (!function.params.empty() && function.body) {
    reassigned::parse_reassigned(reassigned::parse_params(function.params), function.body->stmts);
  }
  kuv_visit::visit_mut_function(*this, function);
}

void Reassigned::visit_mut_arrow_expr(kuv_ast::ArrowExpr& arrow) {
  // An expression body such as `x => x = 1` has no statement list to prepend to, so it gets no
  // copy; the walk below still reaches functions nested in it.
  auto* block = std::get_if<kuv_ast::BlockStmt>(&arrow.body);
  if (!arrow.params.empty() && block != nullptr) {
    reassigned::parse_reassigned(reassigned::parse_params_pats(arrow.params), block->stmts);
  }
  kuv_visit::visit_mut_arrow_expr(*this, arrow);
}

void Reassigned::visit_mut_constructor(kuv_ast::Constructor& constructor) {
  if (!constructor.params.empty() && constructor.body) {
    reassigned::parse_reassigned(reassigned::parse_params_constructor(constructor.params),
                                 constructor.body->stmts);
  }
  kuv_visit::visit_mut_constructor(*this, constructor);
}

}  // namespace kuv_transforms
