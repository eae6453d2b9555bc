/*
 * Gives identifiers a syntax context that tells which scope declares them, so that bindings of
 * equal text in different scopes can be told apart. The walk keeps a stack of scope frames, each
 * with a mark of its own and tables of the values and types declared in it. A statement list is
 * first run through a hoister, which records and stamps its declarations in the current frame;
 * then the statements are walked, and references search the frames from the innermost outwards. A
 * reference found in no frame gets the unresolved context. Flags shared by the visitors say
 * whether an identifier met now is a binding or a reference, a type or a value, and which kind of
 * declaration it belongs to.
 */
#include "kuv_transforms_base/resolver/resolver.hpp"

#include <utility>

#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_base::resolver {

using namespace kuv_ast;
using kuv_common::HygieneContext;
using kuv_common::HygieneMark;
using kuv_common::InternedStr;

namespace {

const InternedStr& nan_name() {
  static const InternedStr name = InternedStr::kept("NaN");
  return name;
}

}  // namespace

// Pre-declares the names a statement list makes visible before its first
// statement runs: function and `var` declarations first, then everything
// else (`let`, `const` and classes at the list's own level), in source
// order. Never enters expressions, functions, class bodies (but for a
// default-exported class's static blocks), namespaces or types.
class Hoister {
 public:
  // `kind_` starts as the resolver's current kind. Variable declarations replace it while their
  // names are visited; a catch parameter that has to be declared by the hoister is recorded with
  // whatever kind is in force.
  explicit Hoister(Resolver& r) : r_(r), kind_(r.decl_kind_) {}

  // The first pass matters to checks made in the second. In `try {} catch (e) { var e; } var e;`
  // the last `var e` is recorded first, so the catch body is examined with `e` already known to
  // the function.
  void hoist_stmts(std::vector<Stmt>& stmts) {
    for (Stmt& s : stmts) {
      if (is_hoisted_first(s)) visit_stmt(s);
    }
    for (Stmt& s : stmts) {
      if (!is_hoisted_first(s)) visit_stmt(s);
    }
  }

  void hoist_module_items(std::vector<ModuleItem>& items) {
    for (ModuleItem& item : items) {
      if (is_hoisted_first(item)) visit_module_item(item);
    }
    for (ModuleItem& item : items) {
      if (!is_hoisted_first(item)) visit_module_item(item);
    }
  }

 private:
  static bool is_hoisted_first(const Decl& d) {
    if (std::holds_alternative<FnDecl>(d.base())) return true;
    const auto* v = std::get_if<Box<VarDecl>>(&d.base());
    return v != nullptr && (*v)->kind == VarDeclKind::Var;
  }
  static bool is_hoisted_first(const Stmt& s) {
    const auto* d = std::get_if<Decl>(&s.base());
    return d != nullptr && is_hoisted_first(*d);
  }
  // An exported declaration is sorted by what it exports: `export function f() {}` goes in the
  // first pass like a plain function, while imports and default exports wait for the second.
  static bool is_hoisted_first(const ModuleItem& item) {
    if (const auto* s = std::get_if<Stmt>(&item.base())) return is_hoisted_first(*s);
    const auto& md = std::get<ModuleDecl>(item.base());
    const auto* ed = std::get_if<ExportDecl>(&md.base());
    return ed != nullptr && is_hoisted_first(ed->decl);
  }

  void visit_module_item(ModuleItem& item) {
    if (auto* s = std::get_if<Stmt>(&item.base())) return visit_stmt(*s);
    auto& md = std::get<ModuleDecl>(item.base());
    if (auto* ed = std::get_if<ExportDecl>(&md.base())) return visit_decl(ed->decl);
    if (auto* dd = std::get_if<ExportDefaultDecl>(&md.base())) {
      if (auto* f = std::get_if<FnExpr>(&dd->decl.base())) {
        // A default export's own name is visible in the whole module, unlike the name of an
        // ordinary function or class expression, so it is declared in the current scope here. An
        // anonymous one declares nothing.
        if (f->ident) r_.modify(*f->ident, DeclKind::Var);
      } else if (auto* c = std::get_if<ClassExpr>(&dd->decl.base())) {
        if (c->ident) r_.modify(*c->ident, DeclKind::Lexical);
        for (ClassMember& m : c->class_->body) {
          if (auto* sb = std::get_if<StaticBlock>(&m.base())) nested_block(sb->body.stmts);
        }
      } else if (r_.handle_types_) {
        // Function and class have been ruled out, so the interface is the alternative left;
        // `std::get` would throw on another one.
        r_.declare_type_name(std::get<Box<TsInterfaceDecl>>(dd->decl.base())->id);
      }
      return;
    }
    if (auto* imp = std::get_if<ImportDecl>(&md.base())) {
      if (!r_.handle_types_) return;
      for (ImportSpecifier& specifier : imp->specifiers) {
        // Only the type table is filled here. The local identifier gets its context, and its entry
        // as a value, when the walk reaches the import in `visit_mut_import_decl`.
        std::visit([&](auto& s) { r_.current().declared_types.insert(s.local.sym); },
                   specifier.base());
      }
    }
  }

  // Inside a nested block, `let`, `const` and classes are passed over, since they belong to the
  // block and are declared when the walk hoists the block's own list. `var` and, in sloppy code,
  // functions may still reach the scope being hoisted.
  void nested_block(std::vector<Stmt>& stmts) {
    bool old = std::exchange(in_block_, true);
    hoist_stmts(stmts);
    in_block_ = old;
  }

  void visit_decl(Decl& d) {
    switch (d.kind()) {
      case Decl::Kind::Fn: {
        auto& f = std::get<FnDecl>(d.base());
        // A function named like the parameter of a catch clause around it is not lifted out of
        // that clause. The hoister of the catch body's own list, which starts with no catch names,
        // declares it there.
        if (catch_param_names_.contains(f.ident.sym)) return;
        if (in_block_) {
          // In strict code a function declared in a block is local to it, so it is left for the
          // hoist of that block's own list.
          if (r_.strict_mode_) return;
          // A block-level function stays in its block when an enclosing
          // scope already has a lexical or parameter binding of its name.
          for (size_t i = r_.depth_ + 1; i-- > 0;) {
            // The nearest scope that knows the name decides. With `let f; { function f() {} }` the
            // search finds a lexical `f`, and the function stays in its block. With `var f; {
            // function f() {} }` it finds a `var`, the loop ends, and both receive the same
            // context.
            const DeclKind* kind = r_.scopes_[i].declared_symbols.find(f.ident.sym);
            if (kind == nullptr) continue;
            if (*kind == DeclKind::Lexical || *kind == DeclKind::Parameter) return;
            break;
          }
        }
        r_.modify(f.ident, DeclKind::Function);
        return;
      }
      case Decl::Kind::Var: {
        auto& v = *std::get<Box<VarDecl>>(d.base());
        // Skipping a nested `let` or `const` leaves its identifier without a context, which is
        // what lets the block's own hoist claim it later.
        if (in_block_ && v.kind != VarDeclKind::Var) return;
        DeclKind old =
            std::exchange(kind_, v.kind == VarDeclKind::Var ? DeclKind::Var : DeclKind::Lexical);
        for (VarDeclarator& decl : v.decls) visit_pat(decl.name);
        kind_ = old;
        return;
      }
      case Decl::Kind::Class: {
        // A class is lexical like `let`: known to the whole list it is
        // declared in (a function above it may construct it), but not
        // outside a nested block.
        if (in_block_) return;
        Ident& name = std::get<ClassDecl>(d.base()).ident;
        // A class name is both a type and a value, but `modify` fills only one of the two tables,
        // so the type table gets its entry here.
        if (r_.handle_types_) r_.current().declared_types.insert(name.sym);
        r_.modify(name, DeclKind::Lexical);
        return;
      }
      case Decl::Kind::TsInterface:
        if (r_.handle_types_) r_.declare_type_name(std::get<Box<TsInterfaceDecl>>(d.base())->id);
        return;
      case Decl::Kind::TsTypeAlias:
        if (r_.handle_types_) r_.declare_type_name(std::get<Box<TsTypeAliasDecl>>(d.base())->id);
        return;
      case Decl::Kind::TsEnum:
        if (r_.handle_types_ && !in_block_) {
          r_.modify(std::get<Box<TsEnumDecl>>(d.base())->id, DeclKind::Lexical);
        }
        return;
      case Decl::Kind::TsModule: {
        auto& m = *std::get<Box<TsModuleDecl>>(d.base());
        // A `global` augmentation introduces no name, and a module named by a string has no
        // identifier to declare.
        if (r_.handle_types_ && !in_block_ && !m.global) {
          if (auto* id = std::get_if<Ident>(&m.id.base())) r_.modify(*id, DeclKind::Lexical);
        }
        return;
      }
    }
  }

  // Follows just the statements that can hold a `var` or a function further down. Their conditions
  // and other expressions are not entered, because an expression declares nothing in the list's
  // scope.
  void visit_stmt(Stmt& s) {
    switch (s.kind()) {
      case Stmt::Kind::Decl:
        return visit_decl(std::get<Decl>(s.base()));
      case Stmt::Kind::Block:
        return nested_block(std::get<BlockStmt>(s.base()).stmts);
      case Stmt::Kind::Switch: {
        for (SwitchCase& c : std::get<SwitchStmt>(s.base()).cases) nested_block(c.cons);
        return;
      }
      case Stmt::Kind::Try: {
        auto& t = *std::get<Box<TryStmt>>(s.base());
        nested_block(t.block.stmts);
        if (t.handler) visit_catch_clause(*t.handler);
        if (t.finalizer) nested_block(t.finalizer->stmts);
        return;
      }
      case Stmt::Kind::If: {
        auto& i = std::get<IfStmt>(s.base());
        // A branch without braces does not count as a nested block: `in_block_` keeps its value,
        // and only a block statement found as the branch turns it on.
        visit_stmt(*i.cons);
        if (i.alt) visit_stmt(**i.alt);
        return;
      }
      case Stmt::Kind::While:
        return visit_stmt(*std::get<WhileStmt>(s.base()).body);
      case Stmt::Kind::DoWhile:
        return visit_stmt(*std::get<DoWhileStmt>(s.base()).body);
      case Stmt::Kind::With:
        return visit_stmt(*std::get<WithStmt>(s.base()).body);
      case Stmt::Kind::Labeled:
        return visit_stmt(*std::get<LabeledStmt>(s.base()).body);
      case Stmt::Kind::For: {
        auto& f = std::get<ForStmt>(s.base());
        if (f.init) {
          if (auto* v = std::get_if<Box<VarDecl>>(&f.init->base())) visit_var_head(**v);
        }
        return visit_stmt(*f.body);
      }
      case Stmt::Kind::ForIn: {
        auto& f = std::get<ForInStmt>(s.base());
        if (auto* v = std::get_if<Box<VarDecl>>(&f.left.base())) visit_var_head(**v);
        return visit_stmt(*f.body);
      }
      case Stmt::Kind::ForOf: {
        auto& f = std::get<ForOfStmt>(s.base());
        if (auto* v = std::get_if<Box<VarDecl>>(&f.left.base())) visit_var_head(**v);
        return visit_stmt(*f.body);
      }
      default:
        return;
    }
  }

  // A `let` or `const` in a loop head belongs to the loop's own scope. It is skipped here and
  // declared when the walk visits the head inside that scope.
  void visit_var_head(VarDecl& v) {
    if (v.kind != VarDeclKind::Var) return;
    DeclKind old = std::exchange(kind_, DeclKind::Var);
    for (VarDeclarator& decl : v.decls) visit_pat(decl.name);
    kind_ = old;
  }

  // Hoists the body before looking at the parameter, because the body decides whether the
  // parameter is to share a binding with a `var`. In `catch (e) { var e; }`, with no `e` yet in
  // the function, `var e` is declared in the hoisted scope and noted as excluded; the parameter is
  // then stamped with the same context.
  void visit_catch_clause(CatchClause& c) {
    auto old_excluded = std::exchange(excluded_from_catch_, {});
    // The names are copied, not emptied, since the parameters of outer catch clauses still shadow
    // inside this one. The excluded names, in contrast, start afresh for each clause.
    auto old_params = catch_param_names_;
    if (c.param) {
      for (const auto& key : kuv_utils::find_pat_ids(*c.param)) catch_param_names_.insert(key.sym);
    }
    bool old_in_block = std::exchange(in_block_, true);
    bool old_in_catch = std::exchange(in_catch_body_, true);
    hoist_stmts(c.body.stmts);
    // The parameter is not part of the body; with the flag off, `add_pat_id` takes the branch that
    // consults the excluded names.
    in_catch_body_ = false;
    in_block_ = old_in_block;
    if (c.param) visit_pat(*c.param);
    catch_param_names_ = std::move(old_params);
    in_catch_body_ = old_in_catch;
    excluded_from_catch_ = std::move(old_excluded);
  }

  // Collects just the names a pattern binds. Default values and computed keys are expressions and
  // are left to the main walk.
  void visit_pat(Pat& p) {
    switch (p.kind()) {
      case Pat::Kind::Ident:
        return add_pat_id(std::get<BindingIdent>(p.base()).id);
      case Pat::Kind::Array:
        for (auto& e : std::get<ArrayPat>(p.base()).elems) {
          if (e) visit_pat(*e);
        }
        return;
      case Pat::Kind::Rest:
        return visit_pat(*std::get<RestPat>(p.base()).arg);
      case Pat::Kind::Assign:
        return visit_pat(*std::get<AssignPat>(p.base()).left);
      case Pat::Kind::Object:
        for (ObjectPatProp& prop : std::get<ObjectPat>(p.base()).props) {
          switch (prop.kind()) {
            case ObjectPatProp::Kind::KeyValue:
              visit_pat(*std::get<KeyValuePatProp>(prop.base()).value);
              break;
            case ObjectPatProp::Kind::Assign:
              add_pat_id(std::get<AssignPatProp>(prop.base()).key);
              break;
            case ObjectPatProp::Kind::Rest:
              visit_pat(*std::get<RestPat>(prop.base()).arg);
              break;
          }
        }
        return;
      default:
        return;
    }
  }

  void add_pat_id(Ident& id) {
    if (in_catch_body_) {
      // The name is already declared within the current function and also names a catch parameter,
      // so this `var` is left unstamped. The hoist of the catch body's own list then declares it
      // in the catch scope, together with the parameter.
      if (r_.mark_for_ref_inner(id.sym, true) && catch_param_names_.contains(id.sym)) return;
      excluded_from_catch_.insert(id.sym);
      r_.modify(id, kind_);
      return;
    }
    // Outside a catch body, the set of catch names is non-empty only while a clause's own
    // parameter is visited. The parameter is left for the catch scope to declare unless a `var` in
    // the body has claimed its name.
    if (catch_param_names_.contains(id.sym) && !excluded_from_catch_.contains(id.sym)) return;
    r_.modify(id, kind_);
  }

  Resolver& r_;
  DeclKind kind_;
  // Relative to the list this hoister was started on, not to the source as a whole. A block's own
  // list starts with false, and so its `let`s, classes and functions are declared in the block's
  // frame.
  bool in_block_ = false;
  bool in_catch_body_ = false;
  // Parameter names of the catch clauses being hoisted, the outer ones included.
  std::unordered_set<InternedStr> catch_param_names_;
  // Names that the current catch body declared in the hoisted scope; a parameter in this set is
  // stamped there too.
  std::unordered_set<InternedStr> excluded_from_catch_;
};

Resolver::Resolver(HygieneMark unresolved_mark, HygieneMark top_level_mark, bool handle_types)
    : unresolved_mark_(unresolved_mark),
      top_level_mark_(top_level_mark),
      handle_types_(handle_types) {
  if (unresolved_mark == HygieneMark::root()) {
    kuv_common::internal_failure("Marker provided to resolver should not be the root mark");
  }
  unresolved_ctxt_ = context_of(unresolved_mark);
  // Frame 0 is the module's top level and is never popped. Its kind is Function so that the
  // module's items are hoisted into it.
  scopes_.resize(1);
  scopes_[0].kind = ScopeKind::Function;
  scopes_[0].mark = top_level_mark;
  scopes_[0].ctxt = context_of(top_level_mark);
}

Resolver resolver(HygieneMark unresolved_mark, HygieneMark top_level_mark, bool handle_types) {
  return Resolver(unresolved_mark, top_level_mark, handle_types);
}

// Builds a context of exactly one mark on top of the empty one. `given_here` relies on this shape
// to recognize contexts of this resolver.
HygieneContext Resolver::context_of(HygieneMark mark) const {
  return HygieneContext::empty().apply_mark(mark);
}

namespace {
template <class Table>
void reset_table(Table& t) {
  // A table with exactly 64 buckets is still cleared and kept; one with more is replaced by an
  // empty table.
  constexpr size_t kKeptBuckets = 64;
  if (t.bucket_count() > kKeptBuckets) {
    t = Table();
  } else {
    t.clear();
  }
}
}  // namespace

// Runs `op` in a new scope one level down and then puts the saved flags back. A callback may
// therefore set `in_type_` or `in_namespace_body_` and leave it set. `in_type_` is inherited from
// outside, while `role_` starts as Reference even when the scope opens in the middle of a binding
// pattern.
template <class Op>
void Resolver::with_child(ScopeKind kind, Op&& op) {
  Saved saved{role_, in_type_, in_namespace_body_, decl_kind_, strict_mode_};
  ++depth_;
  // Frames are reused by depth, so a new one is added only when the walk goes deeper than before.
  if (depth_ == scopes_.size()) scopes_.emplace_back();
  ResolverScope& s = scopes_[depth_];
  s.kind = kind;
  // Each scope's mark is a direct child of the top-level mark, however deep the scope lies.
  // `given_here` tests for that one parent step, so nesting marks under each other would break it.
  s.mark = HygieneMark::fresh(top_level_mark_);
  s.ctxt = context_of(s.mark);
  role_ = IdentRole::Reference;
  op();
  // Clear before popping so the frame is ready for the next scope at this
  // depth; `scopes_` may have grown meanwhile, so look the frame up again.
  // Clearing touches every bucket, so a table that a large scope grew is
  // dropped rather than cleared for each of the small scopes after it.
  ResolverScope& done = scopes_[depth_];
  done.declared_symbols.reset();
  reset_table(done.declared_types);
  --depth_;
  role_ = saved.role;
  in_type_ = saved.in_type;
  in_namespace_body_ = saved.in_namespace_body;
  decl_kind_ = saved.decl_kind;
  strict_mode_ = saved.strict_mode;
}

// Setting `in_type_` is what sends the name to the type table; `modify` ignores the kind it is
// given in that case.
void Resolver::declare_type_name(Ident& id) {
  bool old = std::exchange(in_type_, true);
  modify(id, DeclKind::Type);
  in_type_ = old;
}

// Tells whether an identifier is done, and may change it: when resolving again, a context that
// does not come from this resolver is wiped, so that the caller gives a new one. An empty context
// means not yet resolved.
bool Resolver::resolved(Ident& id) const {
  if (id.span.ctxt == HygieneContext::empty()) return false;
  if (!resolves_again_ || given_here(id.span.ctxt)) return true;
  id.span.ctxt = HygieneContext::empty();
  return false;
}

// Accepts the unresolved context and contexts of a single mark that is the top-level mark or a
// child of it. A context with a second mark below has a non-empty parent and is refused.
bool Resolver::given_here(HygieneContext ctxt) const {
  if (ctxt == unresolved_ctxt_) return true;
  const auto& tables = kuv_common::HygieneGlobals::current();
  if (tables.parent_of(ctxt) != HygieneContext::empty()) return false;
  const HygieneMark mark = tables.outer_mark(ctxt);
  return mark == top_level_mark_ || tables.parent_of(mark) == top_level_mark_;
}

// Declares a name in the current scope and stamps the identifier. The first call wins: one stamped
// by the hoister is neither stamped nor recorded again when the walk reaches it. A later
// declaration of the same text in the same scope replaces the recorded kind.
void Resolver::modify(Ident& id, DeclKind kind) {
  if (resolved(id)) return;
  ResolverScope& s = current();
  if (in_type_) {
    s.declared_types.insert(id.sym);
  } else {
    s.declared_symbols.insert_or_assign(id.sym, kind);
  }
  // A scope with the root mark still records the name but leaves the identifier's context empty.
  if (s.mark != HygieneMark::root()) id.span.ctxt = s.ctxt;
}

// Finds the mark of the nearest scope that declares the name, or nothing. In type position all
// type tables are searched before any value table, so a type in an outer scope is preferred to a
// value of that name in an inner one. With `stop_at_fn` the search ends at the nearest function
// scope.
std::optional<HygieneMark> Resolver::mark_for_ref_inner(InternedStr sym, bool stop_at_fn) {
  if (sym == nan_name()) return unresolved_mark_;
  if (handle_types_ && in_type_) {
    for (size_t i = depth_ + 1; i-- > 0;) {
      const ResolverScope& s = scopes_[i];
      if (s.declared_types.contains(sym)) {
        if (s.mark == HygieneMark::root()) break;
        return s.mark;
      }
      // Tested after the table, so the names of the function scope itself still count.
      if (s.kind == ScopeKind::Function && stop_at_fn) return std::nullopt;
    }
  }
  for (size_t i = depth_ + 1; i-- > 0;) {
    const ResolverScope& s = scopes_[i];
    if (s.declared_symbols.contains(sym)) {
      if (s.mark == HygieneMark::root()) return std::nullopt;
      return s.mark;
    }
    if (s.kind == ScopeKind::Function && stop_at_fn) return std::nullopt;
  }
  return std::nullopt;
}

void Resolver::visit_mut_ident(Ident& id) {
  if (resolved(id)) return;
  switch (role_) {
    case IdentRole::Binding:
      // Most names in statement lists were stamped by the hoister; what arrives here includes
      // parameters, `let` in loop heads, imports and type parameters.
      modify(id, decl_kind_);
      return;
    case IdentRole::Reference: {
      // A reference to `NaN` is taken as the global one without searching the scopes.
      if (id.sym == nan_name()) {
        id.span.ctxt = unresolved_ctxt_;
        return;
      }
      auto mark = mark_for_ref_inner(id.sym, false);
      if (!mark) {
        id.span.ctxt = unresolved_ctxt_;
        return;
      }
      // The declaring scope's context is cached; find it by its mark.
      for (size_t i = depth_ + 1; i-- > 0;) {
        if (scopes_[i].mark == *mark) {
          id.span.ctxt = scopes_[i].ctxt;
          return;
        }
      }
      id.span.ctxt = context_of(*mark);
      return;
    }
    // Labels live apart from bindings, so they keep the empty context.
    case IdentRole::Label:
      return;
  }
}

// An expression inside a pattern reads names even though the pattern binds them: in `let { a = b }
// = c`, `a` is a binding, but `b` must be looked up.
void Resolver::visit_mut_expr(Expr& e) {
  IdentRole old = std::exchange(role_, IdentRole::Reference);
  kuv_visit::visit_mut_expr(*this, e);
  role_ = old;
}

void Resolver::visit_binding_pat(Pat& p) {
  IdentRole old = std::exchange(role_, IdentRole::Binding);
  visit_mut_pat(p);
  role_ = old;
}

// Modules and statement lists.

void Resolver::visit_mut_module(Module& m) {
  // Module code is strict by the language, so functions in its nested blocks are not lifted out of
  // them.
  strict_mode_ = true;
  visit_mut_module_items(m.body);
}

void Resolver::visit_mut_module_items(std::vector<ModuleItem>& items) {
  // A namespace body runs in a Block frame, so its item list would go without hoisting if the flag
  // were not tested as well.
  if (in_namespace_body_ || current().kind == ScopeKind::Function) {
    Hoister(*this).hoist_module_items(items);
  }
  for (ModuleItem& item : items) visit_mut_module_item(item);
}

// Expects the caller to have opened the scope that owns the list. Hoisting comes first so that a
// reference above a declaration, such as a call to a function defined further down, finds it.
void Resolver::visit_mut_stmts(std::vector<Stmt>& stmts) {
  Hoister(*this).hoist_stmts(stmts);
  for (Stmt& s : stmts) visit_mut_stmt(s);
}

void Resolver::visit_mut_fn_body(BlockStmt& body) {
  // The strict directive counts only as the body's first statement.
  const bool strict =
      !body.stmts.empty() && kuv_utils::IsDirective::is_use_strict_directive(body.stmts.front());
  bool old = std::exchange(strict_mode_, strict);
  visit_mut_stmts(body.stmts);
  strict_mode_ = old;
}

// Statements.

void Resolver::visit_mut_block_stmt(BlockStmt& b) {
  // A `var` in the block usually carries the context of the outer scope already, from that scope's
  // hoist. The block's own hoist then skips it, and references inside find it further out.
  with_child(ScopeKind::Block, [&] { visit_mut_stmts(b.stmts); });
}

void Resolver::visit_mut_stmt_within_child_scope(Stmt& s) {
  with_child(ScopeKind::Block, [&] {
    if (auto* b = std::get_if<BlockStmt>(&s.base())) {
      // The braces of a loop body share the frame opened here; going through
      // `visit_mut_block_stmt` would open a second one.
      visit_mut_stmts(b->stmts);
    } else {
      visit_mut_stmt(s);
    }
  });
}

void Resolver::visit_mut_for_stmt(ForStmt& s) {
  with_child(ScopeKind::Block, [&] {
    // The head goes first, so the test, the update and the body see its variables. The body has a
    // scope of its own: in `for (let i = 0; ; ) { let i; }` the two `i` get different marks.
    visit_mut_opt_var_decl_or_expr(s.init);
    visit_mut_opt_expr(s.test);
    visit_mut_opt_expr(s.update);
    visit_mut_stmt_within_child_scope(*s.body);
  });
}

template <class Loop>
void Resolver::visit_mut_for_in_or_of(Loop& s) {
  with_child(ScopeKind::Block, [&] {
    // The left side precedes the right, so in `for (const x of x)` both `x` are the loop's
    // binding. Where the head is a plain pattern without a declaration, its names are looked up as
    // references, since `with_child` has reset the role.
    visit_mut_var_decl_or_pat(s.left);
    visit_mut_expr(*s.right);
    visit_mut_stmt_within_child_scope(*s.body);
  });
}

void Resolver::visit_mut_for_in_stmt(ForInStmt& s) { visit_mut_for_in_or_of(s); }
void Resolver::visit_mut_for_of_stmt(ForOfStmt& s) { visit_mut_for_in_or_of(s); }

// The label is not visited and keeps its empty context.
void Resolver::visit_mut_labeled_stmt(LabeledStmt& s) { visit_mut_stmt(*s.body); }

void Resolver::visit_mut_switch_stmt(SwitchStmt& s) {
  // The discriminant is evaluated outside the switch's scope. The cases share one frame, so a
  // `let` in one case is visible in those after it.
  visit_mut_expr(*s.discriminant);
  with_child(ScopeKind::Block, [&] {
    for (SwitchCase& c : s.cases) {
      visit_mut_stmts(c.cons);
      visit_mut_opt_expr(c.test);
    }
  });
}

// The parameter and the body share one frame. A `var` that the outer hoist has stamped keeps its
// outer context; one it left alone is declared here.
void Resolver::visit_mut_catch_clause(CatchClause& c) {
  with_child(ScopeKind::Function, [&] {
    if (c.param) visit_binding_pat(*c.param);
    visit_mut_stmts(c.body.stmts);
  });
}

void Resolver::visit_mut_var_decl(VarDecl& d) {
  DeclKind old =
      std::exchange(decl_kind_, d.kind == VarDeclKind::Var ? DeclKind::Var : DeclKind::Lexical);
  for (VarDeclarator& decl : d.decls) visit_mut_var_declarator(decl);
  decl_kind_ = old;
}

void Resolver::visit_mut_var_declarator(VarDeclarator& d) {
  // The name comes before the initializer, so in a loop head `let x = x` reads its own binding
  // rather than an outer one.
  visit_binding_pat(d.name);
  visit_mut_opt_expr(d.init);
}

// Functions and classes.

void Resolver::visit_mut_fn_decl(FnDecl& d) {
  // Decorators are resolved in the scope around the function. `visit_mut_function` visits them
  // again, but their identifiers are already stamped by then. The function's own name is not
  // visited, as the hoister has declared it.
  visit_mut_decorators(d.function->decorators);
  with_child(ScopeKind::Function, [&] { visit_mut_function(*d.function); });
}

void Resolver::visit_mut_fn_expr(FnExpr& e) {
  visit_mut_decorators(e.function->decorators);
  if (e.ident) {
    with_child(ScopeKind::Function, [&] {
      // The name gets a frame between the outer scope and the function's own. In `(function f() {
      // var f; })` the `var` is recorded in the inner frame, so it shadows the expression's name
      // instead of merging with it.
      modify(*e.ident, DeclKind::Function);
      with_child(ScopeKind::Function, [&] { visit_mut_function(*e.function); });
    });
  } else {
    with_child(ScopeKind::Function, [&] { visit_mut_function(*e.function); });
  }
}

void Resolver::visit_mut_function(Function& f) {
  if (handle_types_) visit_mut_opt_ts_type_param_decl(f.type_params);
  visit_mut_decorators(f.decorators);
  // Parameter names are recorded before any pattern is walked, so a default value can refer to a
  // later parameter: in `(a = b, b)` the `b` read by `a` is found in this frame. Type parameters
  // come earlier still, for the parameters' annotations to name.
  for (const Param& p : f.params) {
    if (p.pat.kind() == Pat::Kind::Rest) continue;
    for (const auto& key : kuv_utils::find_pat_ids(p.pat)) {
      current().declared_symbols.insert_or_assign(key.sym, DeclKind::Parameter);
    }
  }
  for (Param& p : f.params) {
    visit_mut_decorators(p.decorators);
    visit_binding_pat(p.pat);
  }
  if (handle_types_) visit_mut_opt_ts_type_ann(f.return_type);
  if (f.body) visit_mut_fn_body(*f.body);
}

void Resolver::visit_mut_arrow_expr(ArrowExpr& a) {
  with_child(ScopeKind::Function, [&] {
    if (handle_types_) visit_mut_opt_ts_type_param_decl(a.type_params);
    for (Pat& p : a.params) visit_binding_pat(p);
    if (auto* b = std::get_if<BlockStmt>(&a.body.base())) {
      // Parameters and body share the arrow's one frame, whether the body is a block or a single
      // expression.
      visit_mut_fn_body(*b);
    } else {
      visit_mut_expr(*std::get<Box<Expr>>(a.body.base()));
    }
    if (handle_types_) visit_mut_opt_ts_type_ann(a.return_type);
  });
}

void Resolver::visit_mut_class_decl(ClassDecl& d) {
  modify(d.ident, DeclKind::Lexical);
  visit_mut_decorators(d.class_->decorators);
  // The class name stays in the surrounding scope; type parameters and whatever else the class
  // declares go into this frame.
  with_child(ScopeKind::Function, [&] { visit_mut_class(*d.class_); });
}

void Resolver::visit_mut_class_expr(ClassExpr& e) {
  with_child(ScopeKind::Function, [&] {
    // The name of a class expression is declared in the class's own frame, so it is visible inside
    // the class but not after it.
    if (e.ident) {
      IdentRole old = std::exchange(role_, IdentRole::Binding);
      visit_mut_ident(*e.ident);
      role_ = old;
    }
    visit_mut_class(*e.class_);
  });
}

void Resolver::visit_mut_class(Class& c) {
  // Class code is strict by the language, whatever surrounds it.
  bool old = std::exchange(strict_mode_, true);
  visit_mut_decorators(c.decorators);
  visit_mut_opt_expr(c.super_class);
  if (handle_types_) {
    visit_mut_opt_ts_type_param_decl(c.type_params);
    visit_mut_opt_ts_type_param_instantiation(c.super_type_params);
    visit_mut_ts_expr_with_type_args_vec(c.implements);
  }
  // The companion list is filled by a later back-end pass; it is empty here.
  visit_mut_class_members(c.body);
  strict_mode_ = old;
}

void Resolver::visit_mut_constructor(Constructor& c) {
  for (ParamOrTsParamProp& p : c.params) {
    // Parameter decorators are resolved before the constructor's scope opens, so they cannot pick
    // up its parameters. The visits inside the scope find them already stamped.
    std::visit([&](auto& param) { visit_mut_decorators(param.decorators); }, p.base());
  }
  with_child(ScopeKind::Function, [&] {
    IdentRole old = std::exchange(role_, IdentRole::Binding);
    for (ParamOrTsParamProp& p : c.params) {
      if (auto* plain = std::get_if<Param>(&p.base())) {
        visit_mut_decorators(plain->decorators);
        visit_mut_pat(plain->pat);
        continue;
      }
      auto& prop = std::get<TsParamProp>(p.base());
      visit_mut_decorators(prop.decorators);
      // A parameter property such as `constructor(private x = y)` is either a plain name or a name
      // with a default. `visit_mut_expr` switches the role back for the default, so `y` is looked
      // up, not declared.
      if (auto* id = std::get_if<BindingIdent>(&prop.param.base())) {
        visit_mut_ident(id->id);
        if (handle_types_) visit_mut_opt_ts_type_ann(id->type_ann);
      } else {
        auto& assign = std::get<AssignPat>(prop.param.base());
        visit_mut_pat(*assign.left);
        visit_mut_expr(*assign.right);
      }
    }
    role_ = old;
    // The body shares the parameters' frame, and the strict mode set by `visit_mut_class` stays in
    // force.
    if (c.body) visit_mut_stmts(c.body->stmts);
  });
}

void Resolver::visit_mut_class_method(ClassMethod& m) {
  // A computed key is evaluated outside the method, so it is resolved before the method's scope
  // opens.
  visit_mut_prop_name(m.key);
  for (Param& p : m.function->params) visit_mut_decorators(p.decorators);
  with_child(ScopeKind::Function, [&] { visit_mut_function(*m.function); });
}

void Resolver::visit_mut_private_method(PrivateMethod& m) {
  // The private name is not a binding and is left without a context.
  with_child(ScopeKind::Function, [&] { visit_mut_function(*m.function); });
}

void Resolver::visit_mut_class_prop(ClassProp& p) {
  visit_mut_decorators(p.decorators);
  visit_mut_prop_name(p.key);
  visit_mut_opt_expr(p.value);
  if (handle_types_) visit_mut_opt_ts_type_ann(p.type_ann);
}

void Resolver::visit_mut_private_prop(PrivateProp& p) {
  visit_mut_opt_expr(p.value);
  if (handle_types_) visit_mut_opt_ts_type_ann(p.type_ann);
  visit_mut_decorators(p.decorators);
}

void Resolver::visit_mut_static_block(StaticBlock& b) {
  with_child(ScopeKind::Block, [&] { visit_mut_stmts(b.body.stmts); });
}

// Object literals and property names.

void Resolver::visit_mut_object_lit(ObjectLit& o) {
  with_child(ScopeKind::Block, [&] { visit_mut_prop_or_spreads(o.props); });
}

void Resolver::visit_mut_getter_prop(GetterProp& p) {
  visit_mut_prop_name(p.key);
  with_child(ScopeKind::Block, [&] {
    if (handle_types_) visit_mut_opt_ts_type_ann(p.type_ann);
    if (p.body) visit_mut_block_stmt(*p.body);
  });
}

void Resolver::visit_mut_setter_prop(SetterProp& p) {
  visit_mut_prop_name(p.key);
  with_child(ScopeKind::Function, [&] {
    visit_binding_pat(*p.param);
    // The body has a frame below the parameter's, so a `let` in it gets a mark apart from a
    // parameter of the same text.
    with_child(ScopeKind::Block, [&] {
      if (p.body) visit_mut_stmts(p.body->stmts);
    });
  });
}

void Resolver::visit_mut_method_prop(MethodProp& p) {
  visit_mut_prop_name(p.key);
  with_child(ScopeKind::Function, [&] { visit_mut_function(*p.function); });
}

void Resolver::visit_mut_prop_name(PropName& n) {
  // A plain property name refers to no binding and keeps the empty context; only a computed key
  // holds an expression to resolve.
  if (auto* c = std::get_if<ComputedPropName>(&n.base())) visit_mut_expr(*c->expr);
}

void Resolver::visit_mut_member_prop(MemberProp& p) {
  // In `a.b` the `b` is left alone, while in `a[b]` it is resolved.
  if (auto* c = std::get_if<ComputedPropName>(&p.base())) visit_mut_expr(*c->expr);
}

void Resolver::visit_mut_super_prop(SuperProp& p) {
  if (auto* c = std::get_if<ComputedPropName>(&p.base())) visit_mut_expr(*c->expr);
}

// Modules.

void Resolver::visit_mut_import_decl(ImportDecl& d) {
  bool old_in_type = in_type_;
  // With the flag on, `modify` puts the names in the type table, so a value lookup does not find
  // them.
  if (d.type_only) in_type_ = true;
  IdentRole old = std::exchange(role_, IdentRole::Binding);
  for (ImportSpecifier& specifier : d.specifiers) {
    std::visit([&](auto& s) { visit_mut_ident(s.local); }, specifier.base());
    if (handle_types_) {
      auto* named = std::get_if<ImportNamedSpecifier>(&specifier.base());
      if (named != nullptr && !named->imported) current().declared_types.insert(named->local.sym);
    }
  }
  role_ = old;
  in_type_ = old_in_type;
  visit_mut_opt_object_lit(d.asserts);
}

void Resolver::visit_mut_named_export(NamedExport& e) {
  // With a source, the names belong to the other module and must not be tied to bindings here.
  if (!e.src) {
    for (ExportSpecifier& specifier : e.specifiers) {
      // Every identifier a specifier holds is a reference in this scope.
      visit_mut_export_specifier(specifier);
      if (!handle_types_) continue;
      if (auto* named = std::get_if<ExportNamedSpecifier>(&specifier.base())) {
        if (auto* id = std::get_if<Ident>(&named->orig.base())) re_resolve_as_type(*id);
      }
    }
  }
  visit_mut_opt_object_lit(e.asserts);
}

void Resolver::visit_mut_export_all(ExportAll& e) { visit_mut_opt_object_lit(e.asserts); }

void Resolver::re_resolve_as_type(Ident& id) {
  // A second try for names that the value lookup did not find. The context has to be emptied, or
  // `visit_mut_ident` would take the identifier as done. For `export { T }` with an interface `T`,
  // the first lookup ends unresolved and the second finds the type; if that fails too, it is
  // unresolved again.
  if (id.span.ctxt.outer() != unresolved_mark_) return;
  id.span.ctxt = HygieneContext::empty();
  bool old = std::exchange(in_type_, true);
  visit_mut_ident(id);
  in_type_ = old;
}

void Resolver::visit_mut_export_default_decl(ExportDefaultDecl& d) {
  switch (d.decl.kind()) {
    case DefaultDecl::Kind::Class:
      // The hoister has declared the class's name, if it has one, in the module's scope.
      visit_mut_class(*std::get<ClassExpr>(d.decl.base()).class_);
      return;
    case DefaultDecl::Kind::Fn: {
      auto& f = std::get<FnExpr>(d.decl.base());
      if (f.ident) {
        // The hoister has put the function's name in the module's scope, so the extra frame that
        // `visit_mut_fn_expr` opens for a name is not needed.
        with_child(ScopeKind::Function, [&] { visit_mut_function(*f.function); });
      } else {
        visit_mut_fn_expr(f);
      }
      return;
    }
    case DefaultDecl::Kind::TsInterfaceDecl:
      visit_mut_ts_interface_decl(*std::get<Box<TsInterfaceDecl>>(d.decl.base()));
      return;
  }
}

void Resolver::visit_mut_export_default_expr(ExportDefaultExpr& e) {
  visit_mut_expr(*e.expr);
  if (!handle_types_) return;
  if (auto* id = std::get_if<Ident>(&e.expr->base())) re_resolve_as_type(*id);
}

void Resolver::visit_mut_ts_import_equals_decl(TsImportEqualsDecl& d) {
  modify(d.id, DeclKind::Lexical);
  auto* entity = std::get_if<TsEntityName>(&d.module_ref.base());
  // A reference to an external module holds no entity name and so nothing to look up.
  if (entity == nullptr) return;
  // For `import a = b.c.d` the loop steps left from `b.c.d` to `b.c` to `b`. Only `b` names a
  // binding; the rest are members of it.
  TsEntityName* leftmost = entity;
  while (auto* q = std::get_if<Box<TsQualifiedName>>(&leftmost->base())) leftmost = &(*q)->left;
  visit_mut_ident(std::get<Ident>(leftmost->base()));
}

// TypeScript declarations.

void Resolver::visit_mut_ts_enum_decl(TsEnumDecl& d) {
  modify(d.id, DeclKind::Lexical);
  with_child(ScopeKind::Block, [&] {
    // Member names are recorded before any initializer is walked, so that in `enum E { A = 1, B =
    // A }` the `A` read by `B` is found in the enum's frame. Members named by strings are not
    // recorded.
    for (const TsEnumMember& m : d.members) {
      if (const auto* id = std::get_if<Ident>(&m.id.base())) {
        current().declared_symbols.insert_or_assign(id->sym, DeclKind::Lexical);
      }
    }
    for (TsEnumMember& m : d.members) visit_mut_opt_expr(m.init);
  });
}

void Resolver::visit_mut_ts_module_decl(TsModuleDecl& d) {
  if (auto* id = std::get_if<Ident>(&d.id.base())) modify(*id, DeclKind::Lexical);
  with_child(ScopeKind::Block, [&] {
    in_namespace_body_ = true;
    TsNamespaceBody* body = d.body ? &*d.body : nullptr;
    // A dotted name such as `namespace a.b.c {}` is unrolled into one frame: `b` and `c` are
    // declared in it, and then the items of the innermost block are resolved there as well.
    while (body != nullptr) {
      if (auto* nested = std::get_if<TsNamespaceDecl>(&body->base())) {
        modify(nested->id, DeclKind::Lexical);
        body = nested->body.get();
        continue;
      }
      visit_mut_module_items(std::get<TsModuleBlock>(body->base()).body);
      break;
    }
  });
}

void Resolver::visit_mut_ts_interface_decl(TsInterfaceDecl& d) {
  // The name is stamped even with type handling off; only the inside of the declaration is skipped
  // then.
  declare_type_name(d.id);
  if (!handle_types_) return;
  with_child(ScopeKind::Function, [&] {
    in_type_ = true;
    visit_mut_opt_ts_type_param_decl(d.type_params);
    visit_mut_ts_expr_with_type_args_vec(d.extends);
    visit_mut_ts_interface_body(d.body);
  });
}

void Resolver::visit_mut_ts_type_alias_decl(TsTypeAliasDecl& d) {
  declare_type_name(d.id);
  if (!handle_types_) return;
  with_child(ScopeKind::Function, [&] {
    // `with_child` restores the flag. Type parameters are declared in this frame, so they are not
    // visible outside the alias.
    in_type_ = true;
    visit_mut_opt_ts_type_param_decl(d.type_params);
    visit_mut_ts_type(*d.type_ann);
  });
}

// JSX.

void Resolver::visit_mut_jsx_member_expr(JSXMemberExpr& e) { visit_mut_jsx_object(e.obj); }

// An attribute's name refers to no binding, so just its value is resolved.
void Resolver::visit_mut_jsx_attr(JSXAttr& a) { visit_mut_opt_jsx_attr_value(a.value); }

// Type syntax. With type handling off (what every caller asks for) nothing
// below is entered and every identifier in it keeps the empty context.

void Resolver::visit_mut_ts_type(TsType& t) {
  if (!handle_types_) return;
  bool old = std::exchange(in_type_, true);
  // An annotation may sit inside a binding pattern: in `(x: T)` the `x` is declared, but `T` has
  // to be looked up.
  IdentRole old_role = std::exchange(role_, IdentRole::Reference);
  kuv_visit::visit_mut_ts_type(*this, t);
  role_ = old_role;
  in_type_ = old;
}

void Resolver::visit_mut_ts_type_ann(TsTypeAnn& t) {
  if (handle_types_) visit_mut_ts_type(*t.type_ann);
}

void Resolver::visit_mut_ts_type_param_decl(TsTypeParamDecl& d) {
  if (!handle_types_) return;
  bool old = std::exchange(in_type_, true);
  // All the names are declared before any constraint or default is walked, so `<T extends U, U>`
  // finds `U`.
  for (TsTypeParam& p : d.params) {
    IdentRole old_role = std::exchange(role_, IdentRole::Binding);
    visit_mut_ident(p.name);
    role_ = old_role;
  }
  for (TsTypeParam& p : d.params) {
    visit_mut_opt_ts_type(p.constraint);
    visit_mut_opt_ts_type(p.default_);
  }
  in_type_ = old;
}

void Resolver::visit_mut_ts_type_param_instantiation(TsTypeParamInstantiation& i) {
  if (handle_types_) visit_mut_ts_types(i.params);
}

void Resolver::visit_mut_ts_expr_with_type_args(TsExprWithTypeArgs& e) {
  if (!handle_types_) return;
  // An `implements` entry names a type, as an interface's `extends` does:
  // an interface, a type-only import or a class, never a value alone.
  bool old = std::exchange(in_type_, true);
  visit_mut_expr(*e.expr);
  in_type_ = old;
  visit_mut_opt_ts_type_param_instantiation(e.type_args);
}

// Only the leftmost part of `A.B` can name a binding, so the right side is not visited.
void Resolver::visit_mut_ts_qualified_name(TsQualifiedName& n) { visit_mut_ts_entity_name(n.left); }

void Resolver::visit_mut_ts_index_signature(TsIndexSignature& s) {
  if (!handle_types_) return;
  // The key's name is the signature's own; only the types name bindings.
  with_child(ScopeKind::Function, [&] {
    in_type_ = true;
    // The key is declared in the signature's frame; `visit_mut_ts_type` switches back to Reference
    // for its type.
    IdentRole old = std::exchange(role_, IdentRole::Binding);
    visit_mut_ts_fn_params(s.params);
    role_ = old;
    visit_mut_opt_ts_type_ann(s.type_ann);
  });
}

template <class FnType>
void Resolver::visit_mut_fn_like_type(FnType& t) {
  if (!handle_types_) return;
  with_child(ScopeKind::Function, [&] {
    in_type_ = true;
    // Type parameters go first, so the parameters and the result can name them; the frame ends
    // with the type, and they are not visible after it.
    visit_mut_opt_ts_type_param_decl(t.type_params);
    visit_mut_ts_fn_params(t.params);
    visit_mut_ts_type_ann(*t.type_ann);
  });
}

void Resolver::visit_mut_ts_fn_type(TsFnType& t) { visit_mut_fn_like_type(t); }
void Resolver::visit_mut_ts_constructor_type(TsConstructorType& t) { visit_mut_fn_like_type(t); }

}  // namespace kuv_transforms_base::resolver
