// The side-effect test and the reduction of expressions to their effects.
// Both work from an explicit stack instead of recursing, so an expression
// nested arbitrarily deep (a chain of a hundred thousand `+`) is handled in
// constant native stack.
#include <array>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_utils/expr_ext.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_utils {

using namespace kuv_ast;

namespace {

// Globals whose read has no effect.
constexpr std::array<std::string_view, 15> kPureGlobals = {
    "NaN",    "Math",    "Array",   "Error",    "Object",   "Number",   "String",   "BigInt",
    "RegExp", "Promise", "Boolean", "Infinity", "Function", "document", "undefined"};

// Methods of a string value that read it and nothing else.
constexpr std::array<std::string_view, 21> kPureStringMethods = {"trim",
                                                                 "slice",
                                                                 "split",
                                                                 "charAt",
                                                                 "concat",
                                                                 "substr",
                                                                 "indexOf",
                                                                 "trimEnd",
                                                                 "endsWith",
                                                                 "includes",
                                                                 "toString",
                                                                 "substring",
                                                                 "trimStart",
                                                                 "charCodeAt",
                                                                 "startsWith",
                                                                 "lastIndexOf",
                                                                 "toLowerCase",
                                                                 "toUpperCase",
                                                                 "localeCompare",
                                                                 "toLocaleLowerCase",
                                                                 "toLocaleUpperCase"};

// The search is linear and needs no sorted table, so a name may be added anywhere. The array's
// stated size must grow with it and never exceed the number of names: a surplus slot would be an
// empty view, which matches an empty name.
template <size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view s) {
  for (std::string_view x : set) {
    if (x == s) return true;
  }
  return false;
}

// Only a name in the unresolved context can count, since reading an undeclared global may throw or
// run a getter. Unless the context treats such reads as pure, an unresolved `foo` gives true and
// an unresolved `Math` gives false through the table. A `Math` declared in the program carries
// another context and is already let through by the second test.
bool ident_has_effects(const ExprCtx& ctx, const Ident& id) {
  if (ctx.unresolved_refs_pure) return false;
  if (id.span.ctxt != ctx.unresolved_context) return false;
  return !contains(kPureGlobals, id.sym.view());
}

bool has_decorators(const std::vector<Decorator>& d) { return !d.empty(); }

bool params_have_decorators(const std::vector<Param>& params) {
  for (const Param& p : params) {
    if (has_decorators(p.decorators)) return true;
  }
  return false;
}

bool function_has_decorators(const Function& f) {
  return has_decorators(f.decorators) || params_have_decorators(f.params);
}

// The expressions whose effects decide whether defining a class has effects
// are pushed onto `stack`; true is returned at once for what has effects on
// its own: decorators (they are called while the class is defined) and
// static blocks with statements (they run then too).
bool push_class(const Class& cls, std::vector<const Expr*>& stack) {
  // When true is returned part way through, entries may be left on `stack`. Both callers end the
  // whole scan on true, so the leftovers do no harm.
  if (has_decorators(cls.decorators)) return true;
  // The superclass expression is evaluated as part of the definition: `class A extends f() {}`
  // pushes `f()`, and the scan then finds the call.
  if (cls.super_class) stack.push_back(cls.super_class->get());
  auto members = [&](const std::vector<ClassMember>& list) {
    for (const ClassMember& m : list) {
      if (const auto* ctor = as<Constructor>(m)) {
        for (const ParamOrTsParamProp& p : ctor->params) {
          if (const auto* pp = std::get_if<TsParamProp>(&p.base())) {
            if (has_decorators(pp->decorators)) return true;
          } else if (const auto* plain = std::get_if<Param>(&p.base())) {
            if (has_decorators(plain->decorators)) return true;
          }
        }
      } else if (const auto* method = as<ClassMethod>(m)) {
        // A method's body does not run at definition, so only decorators and a computed key matter
        // here: `[k()]() {}` pushes `k()`, a plain name pushes nothing.
        if (function_has_decorators(*method->function)) return true;
        if (const auto* key = as<ComputedPropName>(method->key)) stack.push_back(key->expr.get());
      } else if (const auto* pm = as<PrivateMethod>(m)) {
        // A private name cannot be computed, so there is no key expression to push.
        if (function_has_decorators(*pm->function)) return true;
      } else if (const auto* prop = as<ClassProp>(m)) {
        if (has_decorators(prop->decorators)) return true;
        if (const auto* key = as<ComputedPropName>(prop->key)) stack.push_back(key->expr.get());
        // There is no test for `static`. The value of an instance field counts as well, although
        // it runs only on construction, so `class { x = f() }` is reported as having effects.
        if (prop->value) stack.push_back(prop->value->get());
      } else if (const auto* pp = as<PrivateProp>(m)) {
        if (has_decorators(pp->decorators)) return true;
        if (pp->value) stack.push_back(pp->value->get());
      } else if (const auto* sb = as<StaticBlock>(m)) {
        // The statements are not examined: a single one is enough, whatever it does, while an
        // empty `static {}` passes.
        if (!sb->body.stmts.empty()) return true;
      }
    }
    return false;
  };
  // The companion list holds members moved out of the body; they are looked
  // at too, since an effect there is still an effect of the definition.
  return members(cls.body) || members(cls.companion);
}

// Reading a property of the object literal, function or class written in
// place cannot run a getter or reach a prototype that was changed.
bool member_read_is_plain(const Expr& obj) {
  // This judges the read alone. Effects of building the object are a separate matter, which is why
  // the member case in EffectScan still pushes the object after a true answer here. A kind may be
  // added only if no read on it can run user code.
  switch (obj.kind()) {
    case Expr::Kind::Fn:
    case Expr::Kind::Arrow:
      return true;
    case Expr::Kind::Object: {
      for (const PropOrSpread& p : as<ObjectLit>(obj)->props) {
        const auto* boxed = std::get_if<Box<Prop>>(&p.base());
        if (boxed == nullptr) return false;  // spread
        const Prop& prop = **boxed;
        if (const auto* sh = as<Ident>(prop)) {
          if (sh->sym.view() == "__proto__") return false;
        } else if (const auto* kv = as<KeyValueProp>(prop)) {
          if (const auto* k = as<Ident>(kv->key); k != nullptr && k->sym.view() == "__proto__")
            return false;
          if (const auto* k = as<Str>(kv->key); k != nullptr && k->value.view() == "__proto__")
            return false;
          // Computed names are not worked out here, so one of them is enough to refuse the
          // literal, even `{["a"]: 1}`.
          if (kv->key.kind() == PropName::Kind::Computed) return false;
        } else {
          return false;  // getter, setter, method, assignment shorthand
        }
      }
      return true;
    }
    case Expr::Kind::Class: {
      const Class& cls = *as<ClassExpr>(obj)->class_;
      for (const ClassMember& m : cls.body) {
        if (const auto* method = as<ClassMethod>(m)) {
          // The read is made on the class itself, so only static accessors could run. Instance
          // getters and ordinary static methods do not stand in the way.
          if (method->is_static && method->kind != MethodKind::Method) return false;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

// Answers yes or no for one expression or class. `step` either decides on the spot or pushes the
// subexpressions the answer depends on, and `drain` goes on until one has an effect or none is
// left. The stack is not cleared after an early true, so an object serves a single query; the
// callers below build a new one each time.
class EffectScan {
 public:
  explicit EffectScan(const ExprCtx& ctx) : ctx_(ctx) {}

  bool run(const Expr& root) {
    stack_.push_back(&root);
    return drain();
  }
  bool run_class(const Class& cls) {
    if (push_class(cls, stack_)) return true;
    return drain();
  }

 private:
  // The result is true if any reachable entry has an effect, so the order of the entries only
  // decides how soon one is met, not the answer.
  bool drain() {
    while (!stack_.empty()) {
      const Expr* e = stack_.back();
      stack_.pop_back();
      if (step(*e)) return true;
    }
    return false;
  }

  void push(const Box<Expr>& e) { stack_.push_back(e.get()); }

  // Whether a call with this callee and these arguments has effects beyond
  // those of its arguments (pushed for checking).
  bool call_effects(const Expr& callee, const std::vector<ExprOrSpread>& args) {
    // Being harmless to call is a stronger demand than being harmless to read: a declared `f`
    // reads without effect, yet `f()` gives true here. The callee is therefore tested on its own
    // and not pushed. `Math.max(a, b)` passes and leaves `a` and `b` on the stack.
    if (!ExprExt(callee).is_pure_callee(ctx_)) return true;
    for (const ExprOrSpread& a : args) {
      // Spreading an argument runs its iterator, which may be user code.
      if (a.spread) return true;
      push(a.expr);
    }
    return false;
  }

  // True when `e` has effects of its own; otherwise the parts that decide
  // are pushed.
  bool step(const Expr& e) {
    // This has to come before the switch. `Date` is not in kPureGlobals, and `Math.PI` would fail
    // the member test because its object is a bare name; both are let through here.
    if (ExprExt(e).is_pure_callee(ctx_)) return false;
    switch (e.kind()) {
      case Expr::Kind::This:
      case Expr::Kind::Fn:
      case Expr::Kind::Lit:
      case Expr::Kind::Arrow:
      case Expr::Kind::PrivateName:
        return false;

      case Expr::Kind::Update:
      case Expr::Kind::Assign:
      case Expr::Kind::SuperProp:
      case Expr::Kind::New:
      case Expr::Kind::Tpl:
      case Expr::Kind::TaggedTpl:
      case Expr::Kind::Yield:
      case Expr::Kind::MetaProp:
      case Expr::Kind::Await:
      case Expr::Kind::JSXMember:
      case Expr::Kind::JSXNamespacedName:
      case Expr::Kind::JSXEmpty:
      case Expr::Kind::JSXElement:
      case Expr::Kind::JSXFragment:
      case Expr::Kind::Invalid:
      case Expr::Kind::KuvIfExpr:
        // These kinds are decided without a look at their children. A template literal with no
        // interpolation and `new Date()` thus count as effects, although Extractor reduces both to
        // nothing. A true answer does not promise that extraction will yield an expression.
        return true;

      case Expr::Kind::Unary:
        push(as<UnaryExpr>(e)->arg);
        return false;
      case Expr::Kind::Paren:
        push(as<ParenExpr>(e)->expr);
        return false;
      case Expr::Kind::TsTypeAssertion:
        push(as<TsTypeAssertion>(e)->expr);
        return false;
      // An `as const` assertion evaluates what it wraps.
      case Expr::Kind::TsConstAssertion:
        push(as<TsConstAssertion>(e)->expr);
        return false;
      case Expr::Kind::TsNonNull:
        push(as<TsNonNullExpr>(e)->expr);
        return false;
      case Expr::Kind::TsAs:
        push(as<TsAsExpr>(e)->expr);
        return false;
      case Expr::Kind::TsInstantiation:
        push(as<TsInstantiation>(e)->expr);
        return false;
      case Expr::Kind::TsSatisfies:
        push(as<TsSatisfiesExpr>(e)->expr);
        return false;

      // Both sides are checked whatever the operator, so `a && f()` has effects even though `f()`
      // might be skipped at run time.
      case Expr::Kind::Bin: {
        const auto* b = as<BinExpr>(e);
        push(b->right);
        push(b->left);
        return false;
      }
      // Which branch will run is not known here, so an effect in either one counts, as does one in
      // the test.
      case Expr::Kind::Cond: {
        const auto* c = as<CondExpr>(e);
        push(c->alt);
        push(c->cons);
        push(c->test);
        return false;
      }
      case Expr::Kind::Seq:
        for (const Box<Expr>& x : as<SeqExpr>(e)->exprs) push(x);
        return false;

      case Expr::Kind::Array:
        for (const auto& el : as<ArrayLit>(e)->elems) {
          // An empty slot, as in `[, 1]`, has no expression to check.
          if (!el) continue;
          if (el->spread) return true;
          push(el->expr);
        }
        return false;

      case Expr::Kind::Object:
        for (const PropOrSpread& p : as<ObjectLit>(e)->props) {
          const auto* boxed = std::get_if<Box<Prop>>(&p.base());
          if (boxed == nullptr) return true;  // spread
          const Prop& prop = **boxed;
          auto key = [&](const PropName& k) {
            if (const auto* c = as<ComputedPropName>(k)) push(c->expr);
          };
          switch (prop.kind()) {
            case Prop::Kind::Shorthand:
              break;
            case Prop::Kind::KeyValue: {
              const auto* kv = as<KeyValueProp>(prop);
              key(kv->key);
              push(kv->value);
              break;
            }
            case Prop::Kind::Assign:
              return true;
            // Creating an accessor or a method does not run its body, so for this case and the two
            // after it only a computed key can matter.
            case Prop::Kind::Getter:
              key(as<GetterProp>(prop)->key);
              break;
            case Prop::Kind::Setter:
              key(as<SetterProp>(prop)->key);
              break;
            case Prop::Kind::Method:
              key(as<MethodProp>(prop)->key);
              break;
          }
        }
        return false;

      case Expr::Kind::Call: {
        const auto* call = as<CallExpr>(e);
        const auto* callee = std::get_if<Box<Expr>>(&call->callee.base());
        if (callee == nullptr) return true;  // super(...) or import(...)
        return call_effects(**callee, call->args);
      }
      case Expr::Kind::OptChain: {
        const auto* chain = as<OptChainExpr>(e);
        const auto* call = std::get_if<OptCall>(&chain->base.base());
        if (call == nullptr) return true;  // member access
        return call_effects(*call->callee, call->args);
      }

      case Expr::Kind::Ident:
        return ident_has_effects(ctx_, *as<Ident>(e));

      case Expr::Kind::Class:
        return push_class(*as<ClassExpr>(e)->class_, stack_);

      case Expr::Kind::Member: {
        const auto* m = as<MemberExpr>(e);
        // Any other object might answer the read with a getter, so `a.b` counts as an effect even
        // when `a` is declared. `({a: 1}).a` passes: the literal is pushed, and its value `1`
        // turns out harmless.
        if (!member_read_is_plain(*m->obj)) return true;
        push(m->obj);
        if (const auto* c = as<ComputedPropName>(m->prop)) push(c->expr);
        return false;
      }
    }
    // Reached only by a kind that no case names; it is taken to have effects, so nothing unknown
    // gets dropped.
    return true;
  }

  const ExprCtx& ctx_;
  // Borrowed pointers into the tree under test, which must stay alive and unchanged until the scan
  // ends.
  std::vector<const Expr*> stack_;
};

// Reduces consumed expressions to their effects, in evaluation order.
class Extractor {
 public:
  Extractor(const ExprCtx& ctx, std::vector<Box<Expr>>& to) : ctx_(ctx), to_(to) {}

  // Takes work from the back until none is left. For `a() + b()`, `step` pushes `b()` and then
  // `a()`; `a()` comes off first and is appended, then `b()`, so `to_` receives them in the order
  // they would have run.
  void run(Box<Expr> root) {
    work_.push_back(Work{std::move(root), false});
    while (!work_.empty()) {
      Work w = std::move(work_.back());
      work_.pop_back();
      if (w.whole) {
        to_.push_back(std::move(w.expr));
      } else {
        step(std::move(w.expr));
      }
    }
  }

 private:
  struct Work {
    Box<Expr> expr;
    bool whole;  // append as it is, without looking inside
  };

  // Queued rather than appended at once, because parts that run earlier may still be pushed after
  // it and have to reach `to_` first.
  void whole(Box<Expr> e) { work_.push_back(Work{std::move(e), true}); }
  void extract(Box<Expr> e) { work_.push_back(Work{std::move(e), false}); }

  bool effects(const Expr& e) const { return ExprExt(e).may_have_side_effects(ctx_); }

  // Children are pushed last-first so that they come off the stack in
  // evaluation order.
  void step(Box<Expr> boxed) {
    // `boxed` owns the node behind `e`. A branch either hands `boxed` on whole and returns, or
    // moves the children out and lets the emptied node die on return. Children must be moved, not
    // borrowed, since the work stack outlives this call.
    Expr& e = *boxed;
    switch (e.kind()) {
      case Expr::Kind::This:
      case Expr::Kind::Fn:
      case Expr::Kind::Lit:
      case Expr::Kind::Arrow:
      case Expr::Kind::PrivateName:
        return;

      // A tagged template calls its tag and an optional call must keep its
      // short-circuit; an invalid expression is kept as it is rather than
      // guessed at.
      case Expr::Kind::Update:
      case Expr::Kind::Assign:
      case Expr::Kind::Yield:
      case Expr::Kind::Await:
      case Expr::Kind::Call:
      case Expr::Kind::KuvIfExpr:
      case Expr::Kind::Member:
      case Expr::Kind::SuperProp:
      case Expr::Kind::Cond:
      case Expr::Kind::MetaProp:
      case Expr::Kind::JSXMember:
      case Expr::Kind::JSXNamespacedName:
      case Expr::Kind::JSXEmpty:
      case Expr::Kind::JSXElement:
      case Expr::Kind::JSXFragment:
      case Expr::Kind::TaggedTpl:
      case Expr::Kind::OptChain:
      case Expr::Kind::Invalid:
        // The effect test is not asked first, so even `Math.abs(1)`, which it finds free of
        // effects, is appended. Keeping a conditional whole also keeps its branches conditional.
        to_.push_back(std::move(boxed));
        return;

      case Expr::Kind::Ident:
        // An unresolved `foo` stays, since the read itself may throw; declared names and the
        // listed globals vanish.
        if (effects(e)) to_.push_back(std::move(boxed));
        return;

      case Expr::Kind::New: {
        const auto* n = as<NewExpr>(e);
        // `new Date` without a list and `new Date()` with an empty one are treated alike. With an
        // argument the expression is kept, because converting the argument may run user code.
        bool no_args = !n->args || n->args->empty();
        if (no_args && ExprExt(n->callee).is_global_ref_to(ctx_, "Date")) return;
        to_.push_back(std::move(boxed));
        return;
      }

      case Expr::Kind::Bin: {
        auto* b = as_mut<BinExpr>(e);
        // In `a && f()` the call depends on `a`. Splitting the two sides would make `f()` run
        // every time, so the expression stays in one piece.
        if (b->op.may_short_circuit()) {
          to_.push_back(std::move(boxed));
          return;
        }
        extract(std::move(b->right));
        extract(std::move(b->left));
        return;
      }

      case Expr::Kind::Unary: {
        auto* u = as_mut<UnaryExpr>(e);
        // `delete` changes its operand; reading the operand instead would
        // lose that.
        if (u->op == UnaryOp::Delete) {
          to_.push_back(std::move(boxed));
          return;
        }
        // `typeof name` never throws, while reading an undeclared name does:
        // the bare identifier must not be extracted.
        if (u->op == UnaryOp::TypeOf && u->arg->kind() == Expr::Kind::Ident) return;
        // The operator goes and its operand is reduced in turn: `!f()` leaves `f()`, and `-1`
        // leaves nothing.
        extract(std::move(u->arg));
        return;
      }

      case Expr::Kind::Paren:
        extract(std::move(as_mut<ParenExpr>(e)->expr));
        return;
      case Expr::Kind::TsTypeAssertion:
        extract(std::move(as_mut<TsTypeAssertion>(e)->expr));
        return;
      case Expr::Kind::TsConstAssertion:
        extract(std::move(as_mut<TsConstAssertion>(e)->expr));
        return;
      case Expr::Kind::TsNonNull:
        extract(std::move(as_mut<TsNonNullExpr>(e)->expr));
        return;
      case Expr::Kind::TsAs:
        extract(std::move(as_mut<TsAsExpr>(e)->expr));
        return;
      case Expr::Kind::TsInstantiation:
        extract(std::move(as_mut<TsInstantiation>(e)->expr));
        return;
      case Expr::Kind::TsSatisfies:
        extract(std::move(as_mut<TsSatisfiesExpr>(e)->expr));
        return;

      case Expr::Kind::Seq: {
        auto& xs = as_mut<SeqExpr>(e)->exprs;
        // The index is tested before it is lowered, so an empty list ends at once without wrapping
        // below zero. Three entries are pushed as 2, 1, 0 and come off as 0, 1, 2.
        for (size_t i = xs.size(); i-- > 0;) extract(std::move(xs[i]));
        return;
      }
      case Expr::Kind::Tpl: {
        auto& xs = as_mut<Tpl>(e)->exprs;
        for (size_t i = xs.size(); i-- > 0;) extract(std::move(xs[i]));
        return;
      }

      case Expr::Kind::Array: {
        auto* arr = as_mut<ArrayLit>(e);
        for (size_t i = arr->elems.size(); i-- > 0;) {
          auto& el = arr->elems[i];
          if (!el) continue;
          if (el->spread) {
            // Spreading iterates its operand; `[...x]` keeps that iteration.
            std::vector<std::optional<ExprOrSpread>> one;
            one.emplace_back(std::move(*el));
            // It goes through the work stack because the elements before it have not been pushed
            // yet. `[f(), ...x, g()]` pushes `g()`, `[...x]` and `f()`, and so yields `f()`,
            // `[...x]`, `g()`.
            whole(Box<Expr>(Expr(ArrayLit{.span = arr->span, .elems = std::move(one)})));
          } else {
            extract(std::move(el->expr));
          }
        }
        return;
      }

      case Expr::Kind::Object:
        object(std::move(boxed));
        return;

      case Expr::Kind::Class:
        // A class is kept or dropped as a unit; its keys and field values are never pulled out one
        // by one.
        if (class_has_side_effect(ctx_, *as<ClassExpr>(e)->class_)) to_.push_back(std::move(boxed));
        return;
    }
    to_.push_back(std::move(boxed));
  }

  // Works in two stages: first the properties without effects are filtered out, then the rest is
  // either kept as a smaller literal or broken into expressions. `({a: 1, b: f(), [g()]: 2})`
  // keeps the last two properties and ends up as `f()`, `g()`; the `2` is dropped when its turn
  // comes.
  void object(Box<Expr> boxed) {
    auto* obj = as_mut<ObjectLit>(*boxed);
    auto computed_effects = [&](const PropName& k) {
      const auto* c = as<ComputedPropName>(k);
      return c != nullptr && effects(*c->expr);
    };
    // An assignment shorthand is not valid in an object literal; such a
    // literal is kept whole rather than guessed at.
    for (const PropOrSpread& p : obj->props) {
      const auto* prop = std::get_if<Box<Prop>>(&p.base());
      if (prop != nullptr && (*prop)->kind() == Prop::Kind::Assign) {
        // This has to be settled before the next loop, which moves properties out; after that the
        // literal could no longer be kept whole.
        to_.push_back(std::move(boxed));
        return;
      }
    }
    std::vector<PropOrSpread> kept;
    bool saw_spread = false;
    for (PropOrSpread& p : obj->props) {
      auto* prop = std::get_if<Box<Prop>>(&p.base());
      if (prop == nullptr) {
        saw_spread = true;
        kept.push_back(std::move(p));
        continue;
      }
      switch ((*prop)->kind()) {
        case Prop::Kind::Shorthand:
          break;
        case Prop::Kind::KeyValue: {
          const auto* kv = as<KeyValueProp>(**prop);
          // Either part is enough to keep the property. The harmless part is not removed here but
          // falls away when it is extracted later.
          if (computed_effects(kv->key) || effects(*kv->value)) kept.push_back(std::move(p));
          break;
        }
        case Prop::Kind::Assign:
          break;  // ruled out above
        case Prop::Kind::Getter:
          if (computed_effects(as<GetterProp>(**prop)->key)) kept.push_back(std::move(p));
          break;
        case Prop::Kind::Setter:
          if (computed_effects(as<SetterProp>(**prop)->key)) kept.push_back(std::move(p));
          break;
        case Prop::Kind::Method:
          if (computed_effects(as<MethodProp>(**prop)->key)) kept.push_back(std::move(p));
          break;
      }
    }
    // A spread has meaning only inside a literal, and its place among the other effects must hold.
    // The filtered literal is therefore kept: `({a: 1, ...x, b: f()})` becomes `({...x, b: f()})`.
    if (saw_spread) {
      whole(Box<Expr>(Expr(
          ObjectLit{.span = obj->span, .props = std::move(kept), .super_class = std::nullopt})));
      return;
    }
    auto push_key = [&](PropName& k) {
      if (auto* c = as_mut<ComputedPropName>(k)) extract(std::move(c->expr));
    };
    for (size_t i = kept.size(); i-- > 0;) {
      // The pointer cannot be null: a literal with a spread has returned above, so each kept entry
      // holds a property.
      Prop& prop = **std::get_if<Box<Prop>>(&kept[i].base());
      if (auto* kv = as_mut<KeyValueProp>(prop)) {
        // The value is pushed before the key so that the key comes off first, as a computed key is
        // evaluated before its value.
        extract(std::move(kv->value));
        push_key(kv->key);
      } else if (auto* g = as_mut<GetterProp>(prop)) {
        push_key(g->key);
      } else if (auto* s = as_mut<SetterProp>(prop)) {
        push_key(s->key);
      } else if (auto* m = as_mut<MethodProp>(prop)) {
        push_key(m->key);
      }
    }
  }

  const ExprCtx& ctx_;
  std::vector<Box<Expr>>& to_;
  std::vector<Work> work_;
};

}  // namespace

// The name alone is not enough: a `Date` declared in the program has another context and gives
// false.
bool ExprExt::is_global_ref_to(const ExprCtx& ctx, std::string_view name) const {
  const auto* id = as<Ident>(*e_);
  return id != nullptr && id->sym == name && id->span.ctxt == ctx.unresolved_context;
}

// Whether calling the expression has no effect beyond that of its arguments. EffectScan also uses
// it as a quick pass for reading the same expression, so whatever is accepted here must be
// harmless both to read and to call.
bool ExprExt::is_pure_callee(const ExprCtx& ctx) const {
  const Expr& e = *e_;
  if (is_global_ref_to(ctx, "Date")) return true;
  if (const auto* fn = as<FnExpr>(e)) {
    const Function& f = *fn->function;
    for (const Param& p : f.params) {
      // A destructuring pattern reads from the argument and a default value runs an expression, so
      // only plain names are accepted, even when the body is empty.
      if (p.pat.kind() != Pat::Kind::Ident) return false;
    }
    return f.body && f.body->stmts.empty();
  }
  if (const auto* m = as<MemberExpr>(e)) {
    // Only a property written as a name is recognised: `Math.abs` goes on, `Math["abs"]` gives
    // false.
    const auto* prop = as<Ident>(m->prop);
    if (prop == nullptr) return false;
    if (const auto* obj = as<Ident>(*m->obj); obj != nullptr && obj->sym.view() == "Math") {
      // The empty context is accepted besides the unresolved one, so a `Math` identifier that
      // carries no context mark also matches.
      return obj->span.ctxt == ctx.unresolved_context ||
             obj->span.ctxt == kuv_common::HygieneContext::empty();
    }
    if (const auto* lit = as<Lit>(*m->obj); lit != nullptr && lit->kind() == Lit::Kind::Str) {
      // The receiver must be a literal, because only then is it certain to be a string: `"a".trim`
      // passes, `s.trim` does not.
      return contains(kPureStringMethods, prop->sym.view());
    }
  }
  return false;
}

bool ExprExt::may_have_side_effects(const ExprCtx& ctx) const { return EffectScan(ctx).run(*e_); }

bool class_has_side_effect(const ExprCtx& ctx, const Class& cls) {
  return EffectScan(ctx).run_class(cls);
}

// Appends to `to` without clearing it, so several calls can gather their effects in one list, in
// call order.
void ExprCtx::extract_side_effects_to(std::vector<Box<Expr>>& to, Expr expr) const {
  Extractor(*this, to).run(Box<Expr>(std::move(expr)));
}

void ExprCtx::extract_side_effects_to(std::vector<Box<Expr>>& to, Box<Expr> expr) const {
  Extractor(*this, to).run(std::move(expr));
}

// Drops the `replaced` expressions but keeps what they do, ahead of `value`. With `1` and `f()`
// replaced and `v` as the value, the result is `(f(), v)`. `value` goes last because a sequence
// yields its last expression.
Expr ExprCtx::preserve_effects(kuv_common::SourceSpan span, Box<Expr> value,
                               std::vector<Box<Expr>> replaced) const {
  std::vector<Box<Expr>> exprs;
  for (Box<Expr>& r : replaced) extract_side_effects_to(exprs, std::move(r));
  // With nothing to preserve, the value comes back bare rather than in a sequence of one, and
  // `span` is not used.
  if (exprs.empty()) return std::move(*value);
  exprs.push_back(std::move(value));
  return Expr(SeqExpr{.span = span, .exprs = std::move(exprs)});
}

// With nothing replaced, the result is the value itself.
Expr ExprCtx::preserve_effects(kuv_common::SourceSpan span, Box<Expr> value) const {
  return preserve_effects(span, std::move(value), std::vector<Box<Expr>>{});
}

Expr ExprCtx::preserve_effects(kuv_common::SourceSpan span, Box<Expr> value,
                               Box<Expr> replaced) const {
  std::vector<Box<Expr>> list;
  list.push_back(std::move(replaced));
  return preserve_effects(span, std::move(value), std::move(list));
}

// `first` must be the expression that was evaluated first, since the effects are laid out in this
// order.
Expr ExprCtx::preserve_effects(kuv_common::SourceSpan span, Box<Expr> value, Box<Expr> first,
                               Box<Expr> second) const {
  std::vector<Box<Expr>> list;
  list.push_back(std::move(first));
  list.push_back(std::move(second));
  return preserve_effects(span, std::move(value), std::move(list));
}

}  // namespace kuv_utils
