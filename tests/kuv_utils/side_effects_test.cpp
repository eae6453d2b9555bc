// The side-effect test, pure callees, class definitions, and the reduction
// of expressions to their effects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "build_util.hpp"
#include "render.hpp"

namespace kuv_utils_test {
namespace {

using kuv_utils::ExprExt;
using Make = std::function<Expr()>;

// Checks when an expression or class counts as having side effects, and what remains when an
// expression is reduced to those effects. Most tests walk a table whose rows build a fresh tree,
// run one analysis and compare the answer; reduced trees are compared through their rendered text.
// Two builders carry much of the meaning: loc makes a reference to a local binding, glob one to an
// unresolved global name. The same name can therefore give opposite answers, as Date and Math do
// here.
Expr math_random() { return member(glob("Math"), "random"); }

Class class_with(std::vector<ClassMember> members) { return class_node(std::move(members)); }

// The tree is built when the row runs, not when the table is set up. The name only labels
// failures.
struct EffectCase {
  const char* name;
  Make make;
  bool effects;
};

// True is the cautious answer and does not prove that something observable happens: calling a
// parenthesized empty function is true, while calling the bare function with simple parameters is
// false. Reading a local is pure, but reading an undeclared global counts, since it can throw.
// undefined, Infinity and document are exempt. Calls count unless the callee is a known pure one,
// such as Math.random or trim on a string literal, and even then an argument such as f() or a
// spread makes the whole call an effect.
TEST(MayHaveSideEffects, ByKindOfExpression) {
  // Many rows differ from a neighbour in one detail, so a failure points at the rule that broke.
  // For member access, ({a: 1}).a is false, while a getter, method, spread, computed key or
  // __proto__ key in the literal makes it true. The __proto__ key counts in quoted form too,
  // because it sets the prototype, and a lookup could then reach a getter there.
  const EffectCase cases[] = {
      {"this", [] { return this_(); }, false},
      {"function", [] { return fn_expr({}, stmts(expr_stmt(f_call()))); }, false},
      {"arrow", [] { return arrow({}, f_call()); }, false},
      {"literal", [] { return str("a"); }, false},
      {"1 as const", [] { return as_const(num(1)); }, false},
      {"f() as const", [] { return as_const(f_call()); }, true},
      {"x++", [] { return update(loc("x")); }, true},
      {"x = 1", [] { return assign(AssignOp::Assign, loc("x"), num(1)); }, true},
      {"new X", [] { return new_(loc("X")); }, true},
      {"empty template", [] { return tpl({}); }, true},
      {"tagged template", [] { return tagged(loc("tag"), {}); }, true},
      {"await", [] { return await_(num(1)); }, true},
      {"invalid", [] { return invalid(); }, true},
      {"JSX empty", [] { return Expr(JSXEmptyExpr{.span = sp()}); }, true},
      {"-x", [] { return unary(UnaryOp::Minus, loc("x")); }, false},
      {"typeof undeclared", [] { return unary(UnaryOp::TypeOf, glob("undeclared")); }, true},
      {"delete x.y", [] { return unary(UnaryOp::Delete, member(loc("x"), "y")); }, true},
      {"(x)", [] { return paren(loc("x")); }, false},
      {"x + y", [] { return bin(BinaryOp::Add, loc("x"), loc("y")); }, false},
      {"x + f()", [] { return bin(BinaryOp::Add, loc("x"), f_call()); }, true},
      {"x ? y : f()", [] { return cond(loc("x"), loc("y"), f_call()); }, true},
      {"(x, 1)", [] { return seq(loc("x"), num(1)); }, false},
      {"(x, f())", [] { return seq(loc("x"), f_call()); }, true},
      {"[x, , 1]", [] { return array(el(loc("x")), hole(), el(num(1))); }, false},
      {"[...x]", [] { return array(spread_el(loc("x"))); }, true},
      {"[f()]", [] { return array(el(f_call())); }, true},
      {"{a: 1, b}", [] { return object(kv("a", num(1)), shorthand("b")); }, false},
      {"{...x}", [] { return object(obj_spread(loc("x"))); }, true},
      {"{a = 1}", [] { return object(assign_prop("a", num(1))); }, true},
      {"{[f()]: 1}", [] { return object(kv(computed_key(f_call()), num(1))); }, true},
      {"{[k]: 1}", [] { return object(kv(computed_key(loc("k")), num(1))); }, false},
      {"{a: f()}", [] { return object(kv("a", f_call())); }, true},
      {"{get [f()]() {}}", [] { return object(getter(computed_key(f_call()))); }, true},
      {"{get a() {}, m() {}}", [] { return object(getter(key("a")), method(key("m"))); }, false},
      {"f()", [] { return f_call(); }, true},
      {"Math.random()", [] { return call(math_random()); }, false},
      {"Math.random(f())", [] { return call(math_random(), args(arg(f_call()))); }, true},
      {"Math.max(...xs)", [] { return call(member(glob("Math"), "max"), args(spread(loc("xs")))); },
       true},
      {"Math with the empty context",
       [] { return call(member(Expr(ident("Math", HygieneContext())), "abs")); }, false},
      {"local Math", [] { return call(member(loc("Math"), "abs")); }, true},
      {"'a'.trim()", [] { return call(member(str("a"), "trim")); }, false},
      {"'a'.foo()", [] { return call(member(str("a"), "foo")); }, true},
      {"x.trim()", [] { return call(member(loc("x"), "trim")); }, true},
      {"Date()", [] { return call(glob("Date")); }, false},
      {"local Date()", [] { return call(loc("Date")); }, true},
      {"(function (a) {})(1)", [] { return call(fn_expr({param(bind("a"))}), args(arg(num(1)))); },
       false},
      {"(function (a = 1) {})()",
       [] { return call(fn_expr({param(with_default(bind("a"), num(1)))})); }, true},
      {"(function ({a}) {})()", [] { return call(fn_expr({param(object_pat({short_pat("a")}))})); },
       true},
      {"(function () { x; })()", [] { return call(fn_expr({}, stmts(expr_stmt(loc("x"))))); },
       true},
      {"parenthesized function called", [] { return call(paren(fn_expr({}))); }, true},
      {"super()", [] { return super_call(); }, true},
      {"import('m')", [] { return import_call(str("m")); }, true},
      {"a?.b", [] { return opt_member(loc("a"), "b"); }, true},
      {"Math.random?.()", [] { return opt_call(math_random()); }, false},
      {"f?.()", [] { return opt_call(glob("f")); }, true},
      {"undeclared global", [] { return glob("undeclared"); }, true},
      {"undefined", [] { return glob("undefined"); }, false},
      {"Infinity", [] { return glob("Infinity"); }, false},
      {"document", [] { return glob("document"); }, false},
      {"local", [] { return loc("x"); }, false},
      {"x.y", [] { return member(loc("x"), "y"); }, true},
      {"({a: 1}).a", [] { return member(object(kv("a", num(1))), "a"); }, false},
      {"({a: f()}).a", [] { return member(object(kv("a", f_call())), "a"); }, true},
      {"({get a() {}}).a", [] { return member(object(getter(key("a"))), "a"); }, true},
      {"({m() {}}).m", [] { return member(object(method(key("m"))), "m"); }, true},
      {"({...x}).a", [] { return member(object(obj_spread(loc("x"))), "a"); }, true},
      {"({[k]: 1}).a", [] { return member(object(kv(computed_key(loc("k")), num(1))), "a"); },
       true},
      {"({__proto__: p}).a", [] { return member(object(kv("__proto__", loc("p"))), "a"); }, true},
      {"({'__proto__': p}).a",
       [] { return member(object(kv(str_key("__proto__"), loc("p"))), "a"); }, true},
      {"({a: 1})[k]", [] { return computed_member(object(kv("a", num(1))), loc("k")); }, false},
      {"({a: 1})[f()]", [] { return computed_member(object(kv("a", num(1))), f_call()); }, true},
      {"(function () {}).name", [] { return member(fn_expr({}), "name"); }, false},
      {"(class {}).x", [] { return member(class_expr(class_node()), "x"); }, false},
      {"(class { static get x() {} }).x",
       [] {
         // The getter is static, so reading x on the class itself would run it. The row with an
         // empty class and the same read expects false.
         return member(class_expr(class_with([] {
                         std::vector<ClassMember> m;
                         // The member is pushed as a temporary and so moved in; a braced
                         // initializer list would copy it.
                         m.push_back(class_method(key("x"), {}, {}, MethodKind::Getter, true));
                         return m;
                       }())),
                       "x");
       },
       true},
      {"(paren object).a", [] { return member(paren(object()), "a"); }, true},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    EXPECT_EQ(ExprExt(e).may_have_side_effects(ctx()), c.effects);
  }
}

// The same tree is asked under two contexts, so the differing answers can come only from the
// context.
TEST(MayHaveSideEffects, UnresolvedReadsCanBeDeclaredPure) {
  // The second field is the switch under test: with true, reading an unresolved name no longer
  // counts as an effect.
  kuv_utils::ExprCtx pure_refs{kGlobal, true};
  Expr g = glob("undeclared");
  EXPECT_TRUE(ExprExt(g).may_have_side_effects(ctx()));
  EXPECT_FALSE(ExprExt(g).may_have_side_effects(pure_refs));
  // Calls stay effects either way.
  Expr c = f_call();
  EXPECT_TRUE(ExprExt(c).may_have_side_effects(pure_refs));
}

// Both conditions are tested separately: the right context with another name fails, and so does
// the right name with a local context.
TEST(IsGlobalRefTo, NeedsTheNameAndTheUnresolvedContext) {
  Expr g = glob("Date");
  Expr l = loc("Date");
  EXPECT_TRUE(ExprExt(g).is_global_ref_to(ctx(), "Date"));
  EXPECT_FALSE(ExprExt(g).is_global_ref_to(ctx(), "Math"));
  EXPECT_FALSE(ExprExt(l).is_global_ref_to(ctx(), "Date"));
  // Date.now starts with the global but is a member expression, not a reference to Date itself.
  Expr m = member(glob("Date"), "now");
  EXPECT_FALSE(ExprExt(m).is_global_ref_to(ctx(), "Date"));
}

// Holds a class instead of an expression, so that the loop can query it directly and then again
// wrapped in a class expression.
struct ClassCase {
  const char* name;
  std::function<Class()> make;
  bool effects;
};

// The rows cover what counts when a class is defined: the superclass expression, computed keys,
// property initializers, static blocks with statements, and decorators. A method with a plain key
// adds nothing. The instance property x = f() also counts, although JavaScript runs such an
// initializer only when an object is constructed, so the answer is cautious there.
TEST(ClassHasSideEffect, ByMember) {
  // Takes the members by value and moves them into the vector in argument order. The rows that use
  // it capture it by copy.
  auto members = [](auto... m) {
    std::vector<ClassMember> out;
    (out.push_back(std::move(m)), ...);
    return out;
  };
  const ClassCase cases[] = {
      {"empty", [] { return class_node(); }, false},
      {"extends X (local)", [] { return class_node({}, loc("X")); }, false},
      {"extends f()", [] { return class_node({}, f_call()); }, true},
      {"method with plain key", [=] { return class_node(members(class_method(key("m")))); }, false},
      {"method with computed key f()",
       [=] { return class_node(members(class_method(computed_key(f_call())))); }, true},
      {"property x = f()", [=] { return class_node(members(class_prop(key("x"), f_call()))); },
       true},
      {"static property x = 1",
       [=] { return class_node(members(class_prop(key("x"), num(1), true))); }, false},
      {"property with computed key f()",
       [=] { return class_node(members(class_prop(computed_key(f_call())))); }, true},
      {"private property #p = f()",
       [=] {
         // The node is spelled out field by field; C++ requires designated initializers to follow
         // the declaration order of the fields. The private name is stored without its leading #.
         return class_node(
             members(ClassMember(PrivateProp{.span = sp(),
                                             .key = PrivateName{.span = sp(), .id = ident("p")},
                                             .value = bx(f_call()),
                                             .type_ann = std::nullopt,
                                             .is_static = false,
                                             .decorators = {},
                                             .accessibility = std::nullopt,
                                             .is_optional = false,
                                             .is_override = false,
                                             .readonly = false,
                                             .definite = false})));
       },
       true},
      {"static block with a statement",
       [=] { return class_node(members(static_block(stmts(expr_stmt(f_call()))))); }, true},
      {"empty static block", [=] { return class_node(members(static_block({}))); }, false},
      {"decorated class",
       [] {
         // dec is a local name, whose read is pure by itself, so it is the presence of a decorator
         // that turns the empty class into an effect.
         Class c = class_node();
         c.decorators.push_back(Decorator{.span = sp(), .expr = bx(loc("dec"))});
         return c;
       },
       true},
      {"decorated property",
       [=] {
         Class c = class_node(members(class_prop(key("x"))));
         // The decorator is attached after the class is built. body[0] is the property just passed
         // in, so the std::get matches.
         std::get<ClassProp>(c.body[0].base())
             .decorators.push_back(Decorator{.span = sp(), .expr = bx(loc("dec"))});
         return c;
       },
       true},
      {"companion member with effects",
       [=] {
         Class c = class_node();
         // The body stays empty, so the expected true can come only from the companion list, which
         // has to be searched as well.
         c.companion = members(class_prop(key("x"), f_call(), true));
         return c;
       },
       true},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    Class cls = c.make();
    // The class is queried before the next statement moves it into an expression; afterwards cls
    // would be a moved-from object. Both routes must give the same answer.
    EXPECT_EQ(kuv_utils::class_has_side_effect(ctx(), cls), c.effects);
    Expr e = class_expr(std::move(cls));
    EXPECT_EQ(ExprExt(e).may_have_side_effects(ctx()), c.effects);
  }
}

// effects lists the rendered text of what extraction should append, in order. An empty list means
// that the whole expression can be dropped.
struct ExtractCase {
  const char* name;
  Make make;
  std::vector<std::string> effects;
};

TEST(ExtractSideEffects, KeepsEffectsInEvaluationOrder) {
  // Objects follow two patterns. Without a spread they are taken apart, with a computed key ahead
  // of its own value, so {[k()]: f()} gives k() and then f(). With a spread the object itself must
  // survive, but its pure properties go: {a: 1, b: f(), ...c} becomes {b: f(), ...c}.
  const ExtractCase cases[] = {
      {"a = 1, b + f(), [g(), ...h], 5 with global b and h",
       [] {
         // The assignment stays, b stays because an unresolved read can throw, f() and g() are
         // calls, and the spread keeps an array around it because iterating h can run code. The
         // final 5 has no effect and disappears, which leaves five entries.
         return seq(assign(AssignOp::Assign, loc("a"), num(1)),
                    bin(BinaryOp::Add, glob("b"), f_call()),
                    array(el(call(glob("g"))), spread_el(glob("h"))), num(5));
       },
       {"a = 1", "b", "f()", "g()", "[...h]"}},
      {"the same with local b and h",
       [] {
         // With local names b drops out, but [...h] remains: the effect lies in the iteration, not
         // in reading h.
         return seq(assign(AssignOp::Assign, loc("a"), num(1)),
                    bin(BinaryOp::Add, loc("b"), f_call()),
                    array(el(call(glob("g"))), spread_el(loc("h"))), num(5));
       },
       {"a = 1", "f()", "g()", "[...h]"}},
      {"new Date()", [] { return new_(glob("Date")); }, {}},
      {"new Date() with an empty list", [] { return new_(glob("Date"), args()); }, {}},
      {"new Date(1)", [] { return new_(glob("Date"), args(arg(num(1)))); }, {"new Date(1)"}},
      {"new of a local Date", [] { return new_(loc("Date")); }, {"new Date()"}},
      {"{a: 1, b: f(), ...c}",
       [] { return object(kv("a", num(1)), kv("b", f_call()), obj_spread(loc("c"))); },
       {"{b: f(), ...c}"}},
      {"{a: 1, b: f(), [k()]: 2}",
       [] {
         // Without a spread no object is needed, so the values 1 and 2 vanish and the two calls
         // remain in source order.
         return object(kv("a", num(1)), kv("b", f_call()),
                       kv(computed_key(call(glob("k"))), num(2)));
       },
       {"f()", "k()"}},
      {"{[k()]: f()}",
       [] { return object(kv(computed_key(call(glob("k"))), f_call())); },
       {"k()", "f()"}},
      {"{m() {}, [k()]() {}}",
       [] { return object(method(key("m")), method(computed_key(call(glob("k"))))); },
       {"k()"}},
      {"{a = f()} kept whole",
       [] { return object(kv("x", f_call()), assign_prop("a", f_call())); },
       {"{x: f(), <prop>}"}},
      {"invalid kept whole", [] { return invalid(); }, {"<invalid>"}},
      {"delete x.y", [] { return unary(UnaryOp::Delete, member(loc("x"), "y")); }, {"delete x.y"}},
      {"typeof undeclared", [] { return unary(UnaryOp::TypeOf, glob("undeclared")); }, {}},
      {"typeof f()", [] { return unary(UnaryOp::TypeOf, f_call()); }, {"f()"}},
      {"-f()", [] { return unary(UnaryOp::Minus, f_call()); }, {"f()"}},
      {"void x", [] { return unary(UnaryOp::Void, loc("x")); }, {}},
      {"x || f()", [] { return bin(BinaryOp::LogicalOr, loc("x"), f_call()); }, {"x || f()"}},
      {"x ?? y", [] { return bin(BinaryOp::NullishCoalescing, loc("x"), loc("y")); }, {"x ?? y"}},
      {"f() * g()", [] { return bin(BinaryOp::Mul, f_call(), call(glob("g"))); }, {"f()", "g()"}},
      {"tag`${f()}`", [] { return tagged(loc("tag"), boxes(f_call())); }, {"tag`...`"}},
      {"`${x}${f()}`", [] { return tpl(boxes(loc("x"), f_call())); }, {"f()"}},
      {"f?.()", [] { return opt_call(loc("f")); }, {"f?.()"}},
      {"a?.b", [] { return opt_member(loc("a"), "b"); }, {"a?.b"}},
      {"class {}", [] { return class_expr(class_node()); }, {}},
      {"class with a static block",
       [] {
         // A class with an effect is kept whole. The expected text is "class {}" because the
         // rendering leaves out members, so this row does not show that the static block itself
         // survived.
         return class_expr(class_node([] {
           std::vector<ClassMember> m;
           m.push_back(static_block(stmts(expr_stmt(f_call()))));
           return m;
         }()));
       },
       {"class {}"}},
      {"(f())", [] { return paren(f_call()); }, {"f()"}},
      {"f() as const", [] { return as_const(f_call()); }, {"f()"}},
      {"x ? 1 : 2 whole", [] { return cond(loc("x"), num(1), num(2)); }, {"x ? 1 : 2"}},
      {"({a: 1}).a whole", [] { return member(object(kv("a", num(1))), "a"); }, {"{a: 1}.a"}},
      {"Math", [] { return glob("Math"); }, {}},
      {"[1, , x]", [] { return array(el(num(1)), hole(), el(loc("x"))); }, {}},
      {"this, function, arrow", [] { return seq(this_(), fn_expr({}), arrow({}, f_call())); }, {}},
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Box<Expr>> out;
    // A first entry shows that extraction appends to the list and leaves earlier content alone.
    out.push_back(bx(str("already there")));
    ctx().extract_side_effects_to(out, c.make());
    // The quotes belong to the expected text, since string literals are rendered with them.
    std::vector<std::string> expected{"\"already there\""};
    expected.insert(expected.end(), c.effects.begin(), c.effects.end());
    EXPECT_EQ(render_all(out), expected);
  }
}

// The result is the bare value when the other expressions leave nothing behind; otherwise it is a
// sequence of their effects with the value last, so that it still evaluates to the value.
TEST(PreserveEffects, ValueAloneOrBehindTheEffects) {
  // The span given here must end up on the sequence that is built, which the second block checks.
  SourceSpan span = sp(40, 50);
  auto zero = [] { return bx(num(0)); };
  {
    // A local read and a literal leave no effect, so the value is not wrapped in a sequence.
    Expr r = ctx().preserve_effects(span, zero(), bx(bin(BinaryOp::Add, loc("x"), num(1))));
    EXPECT_EQ(render(r), "0");
  }
  {
    Expr r = ctx().preserve_effects(span, zero(), bx(bin(BinaryOp::Add, f_call(), num(1))));
    EXPECT_EQ(render(r), "(f(), 0)");
    EXPECT_EQ(r.span(), span);
  }
  {
    // Nothing here has an effect, yet the conditional survives, because extraction keeps
    // conditionals whole.
    Expr r = ctx().preserve_effects(span, zero(), bx(cond(loc("x"), num(1), num(2))));
    EXPECT_EQ(render(r), "(x ? 1 : 2, 0)");
  }
  {
    // With no further expressions at all, the value also comes back alone.
    Expr r = ctx().preserve_effects(span, zero());
    EXPECT_EQ(render(r), "0");
  }
  {
    // Several expressions can be passed one by one. The pure y drops out and f() remains.
    Expr r = ctx().preserve_effects(span, zero(), bx(f_call()), bx(loc("y")));
    EXPECT_EQ(render(r), "(f(), 0)");
  }
  {
    // The same can be passed as one list. h is only read, but it is an unresolved global, so the
    // read is preserved between the calls and the value.
    Expr r = ctx().preserve_effects(span, zero(), boxes(f_call(), call(glob("g")), glob("h")));
    EXPECT_EQ(render(r), "(f(), g(), h, 0)");
  }
}

// A walk that used a stack frame per level could overflow the stack here, which would crash the
// test instead of failing an expectation.
TEST(SideEffects, DeepChainsUseNoRecursion) {
  // f() + 1 + 1 + ... nested 200,000 levels on the left.
  Expr chain = f_call();
  // Each round makes the previous chain the left operand, so f() ends up at the very bottom and
  // the query can answer true only after descending through all the levels.
  for (int i = 0; i < 200000; ++i) chain = bin(BinaryOp::Add, std::move(chain), num(1));
  EXPECT_TRUE(ExprExt(chain).may_have_side_effects(ctx()));
  std::vector<Box<Expr>> out;
  ctx().extract_side_effects_to(out, std::move(chain));
  // Rendering is recursive, so it is applied to the extracted list, which holds just f(), and not
  // to the deep chain.
  EXPECT_EQ(render_all(out), std::vector<std::string>{"f()"});

  Expr pure = num(0);
  // This time the nesting is made of sequences and holds no effect anywhere, so no early true can
  // cut the search short.
  for (int i = 0; i < 200000; ++i) pure = seq(std::move(pure), loc("x"));
  EXPECT_FALSE(ExprExt(pure).may_have_side_effects(ctx()));
  // The list still holds f() from the first half, and extraction appends, so the final check for
  // an empty list needs it cleared.
  out.clear();
  ctx().extract_side_effects_to(out, std::move(pure));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace kuv_utils_test

namespace kuv_utils_test {
namespace {

// Shapes the parser never produces but passes may build: every analysis
// answers conservatively and extraction keeps them whole; nothing stops.
TEST(OddShapes, AnsweredConservativelyEverywhere) {
  struct Case {
    const char* name;
    Make make;
    bool kept_whole;  // extraction appends the expression itself
  };
  // The first two shapes leave nothing after extraction, while the other three must come back as a
  // single entry.
  const Case cases[] = {
      {"empty sequence", [] { return Expr(SeqExpr{.span = sp(), .exprs = {}}); }, false},
      {"JSX text", [] { return jsx_text(); }, false},
      {"invalid", [] { return invalid(); }, true},
      {"object with an assignment shorthand", [] { return object(assign_prop("a", num(1))); },
       true},
      {"JSX empty expression", [] { return Expr(JSXEmptyExpr{.span = sp()}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    ExprExt x(e);
    // Nothing usable on its own; the object literal is still an object.
    EXPECT_TRUE(x.as_pure_bool(ctx()).is_unknown());
    EXPECT_TRUE(x.as_pure_number(ctx()).is_unknown());
    EXPECT_TRUE(x.as_pure_string(ctx()).is_unknown());
    // The shorthand with a default makes the object an effect, but its type is still known. The
    // other shapes reveal neither a truth value nor a type.
    if (e.kind() == Expr::Kind::Object) {
      EXPECT_TRUE(x.may_have_side_effects(ctx()));
      EXPECT_TRUE(x.get_type(ctx()).is(kuv_utils::Type::Object));
    } else {
      // cast_to_bool returns a pair; the truth value is its second part.
      EXPECT_TRUE(x.cast_to_bool(ctx()).second.is_unknown());
      EXPECT_TRUE(x.get_type(ctx()).is_unknown());
    }
    EXPECT_FALSE(x.is_str());
    // As operands, too.
    Expr neg = unary(UnaryOp::Bang, c.make());
    // Negation must not turn an unknown operand into a definite true or false.
    EXPECT_TRUE(ExprExt(neg).as_pure_bool(ctx()).is_unknown());
    Expr sum = bin(BinaryOp::Add, c.make(), num(1));
    // Plus either adds or concatenates depending on its operands, so an odd left side leaves the
    // type open even though the right side is a number. This holds for the object literal too,
    // whose own type is known.
    EXPECT_TRUE(ExprExt(sum).get_type(ctx()).is_unknown());
    std::vector<Box<Expr>> out;
    // Extraction consumes its argument, so it gets a tree of its own.
    ctx().extract_side_effects_to(out, c.make());
    EXPECT_EQ(out.size(), c.kept_whole ? 1u : 0u);
    if (c.kept_whole) {
      // The entry is compared with a newly built copy, ignoring source positions, to show that the
      // shape came through unchanged and not merely that something was appended.
      EXPECT_TRUE(out[0]->eq_ignore_span(c.make()));
    }
  }
}

}  // namespace
}  // namespace kuv_utils_test
