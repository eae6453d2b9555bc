// Member, call, `new`, optional-chain and subscript expressions: the shapes of
// the chains, their spans, type arguments, and the errors of `super`,
// `import`, `new.target` and argument lists.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_util.hpp"
#include "ts_type_test_util.hpp"

namespace kuv_parser::test {
namespace {

// One row of a chain table: the source text and the tree it must give, written as nested prefix
// forms. The nesting shows how links group, so `a.b.c` is `(. (. a b) c)`: the first link is the
// object of the second.
struct ShapeCase {
  const char* text;
  // A `<>` after `call` or `new` says that type arguments were read but not which ones: `f<T>(x)`
  // and `f<Array<T>>(x)` both give `(call<> f x)`. What a list contains and where it lies is
  // checked by the `ShiftOpensTypeArgs` rows instead.
  const char* shape;
};

// Holds no state of its own. Each instantiation below feeds it one group of rows, and the group's
// prefix becomes part of the test name.
class Chains : public ::testing::TestWithParam<ShapeCase> {};

// Requires a tree of the right shape and also no recorded errors. Both checks are needed, since
// the parser can record an error and still return a tree, as `new.target` outside a function does
// further down.
TEST_P(Chains, BuildTheExpectedTree) {
  const ShapeCase& c = GetParam();
  ExprRun run = run_expr(c.text);
  // Must stay an ASSERT: it leaves the test body on a failed parse, before the next line
  // dereferences the tree.
  ASSERT_TRUE(run.ok) << c.text << ": " << run.fatal;
  EXPECT_EQ(shape(*run.expr), c.shape) << c.text;
  EXPECT_EQ(run.recorded, "") << c.text;
}

// Commas group differently by bracket: in `f(a, ...b,)` they separate arguments and a trailing one
// adds nothing, while in `a[b, c]` they build one comma expression as the index. After a dot,
// reserved words such as `if` and `class` are plain property names, and `async` before a
// parenthesis is an ordinary callee when no arrow follows.
INSTANTIATE_TEST_SUITE_P(MembersAndCalls, Chains,
                         ::testing::Values(ShapeCase{"a.b.c", "(. (. a b) c)"},
                                           ShapeCase{"a[0][1]", "([] ([] a 0) 1)"},
                                           ShapeCase{"a.if.class", "(. (. a if) class)"},
                                           ShapeCase{"a.#p", "(. a #p)"},
                                           ShapeCase{"f(a, ...b,)", "(call f a ...b)"},
                                           ShapeCase{"f()()", "(call (call f))"},
                                           ShapeCase{"a.b(c)[d]", "([] (call (. a b) c) d)"},
                                           ShapeCase{"a[b, c]", "([] a (, b c))"},
                                           ShapeCase{"x + async(a)", "(+ x (call async a))"}));

// The `(?. ...)` wrapper encloses only the link that carries the `?.`, and later links are built
// around it. In `a?.b.c()` the wrapper holds `a.b` alone; the access to `c` and the call lie
// outside it.
INSTANTIATE_TEST_SUITE_P(OptionalChains, Chains,
                         ::testing::Values(ShapeCase{"a?.b", "(?. (. a b))"},
                                           ShapeCase{"a?.b.c()", "(call (. (?. (. a b)) c))"},
                                           ShapeCase{"a?.b()", "(call (?. (. a b)))"},
                                           ShapeCase{"a?.()", "(?. (call a))"},
                                           ShapeCase{"a?.[0]", "(?. ([] a 0))"},
                                           ShapeCase{"a?.b?.c", "(?. (. (?. (. a b)) c))"},
                                           // `?.5` is a conditional with a number, not a chain.
                                           ShapeCase{"a ? .5 : b", "(? a .5 b)"}));

// The first argument list after a callee belongs to the nearest `new`, and whatever follows is an
// ordinary link on the result. In `new new C()()` the inner `new` takes the first `()` and the
// outer one the second. A `new` without a list prints as `(new C)`, one with an empty list as
// `(new C ())`.
INSTANTIATE_TEST_SUITE_P(New, Chains,
                         ::testing::Values(ShapeCase{"new C", "(new C)"},
                                           ShapeCase{"new C()", "(new C ())"},
                                           ShapeCase{"new C(a, ...b)", "(new C (a ...b))"},
                                           ShapeCase{"new C.d()", "(new (. C d) ())"},
                                           ShapeCase{"new C.d", "(new (. C d))"},
                                           ShapeCase{"new C().d()", "(call (. (new C ()) d))"},
                                           ShapeCase{"new new C()()", "(new (new C ()) ())"},
                                           ShapeCase{"new C()[0]", "([] (new C ()) 0)"}));

// `super` and `import` stand as callees or objects here without being names, and `import.meta` is
// a single leaf that further links extend. The trailing comma in `import('m', o,)` is accepted in
// this syntax; plain ECMAScript refuses one, as a test near the end shows.
INSTANTIATE_TEST_SUITE_P(SuperAndImport, Chains,
                         ::testing::Values(ShapeCase{"super()", "(call super)"},
                                           ShapeCase{"super.m()", "(call (. super m))"},
                                           ShapeCase{"super[x]", "([] super x)"},
                                           ShapeCase{"import('m')", "(call import 'm')"},
                                           ShapeCase{"import('m', o,)", "(call import 'm' o)"},
                                           ShapeCase{"import.meta.url", "(. import.meta url)"}));

// A line break before `!` keeps it from being a non-null mark, so `a\n!b` yields just `a`: the
// expression ends there and the unread rest is no error for `run_expr`. What follows the `>`
// settles the reading of angle brackets: `a < b > (c)` is a call with type arguments, `a < b > c`
// two comparisons.
INSTANTIATE_TEST_SUITE_P(TypeScriptSuffixes, Chains,
                         ::testing::Values(ShapeCase{"a!.b", "(. (! a) b)"},
                                           ShapeCase{"a!!", "(! (! a))"}, ShapeCase{"a\n!b", "a"},
                                           ShapeCase{"a!()", "(call (! a))"},
                                           ShapeCase{"f<T>(x)", "(call<> f x)"},
                                           ShapeCase{"f<T>", "(inst f)"},
                                           ShapeCase{"a < b > (c)", "(call<> a c)"},
                                           ShapeCase{"a < b > c", "(> (< a b) c)"},
                                           ShapeCase{"a.b<T>()", "(call<> (. a b))"},
                                           ShapeCase{"new C<T>()", "(new<> C ())"},
                                           ShapeCase{"a?.<T>()", "(?. (call<> a))"}));

// A name followed by each kind of token that reads on after it (a link, a
// call, a template, a non-null mark, a postfix update, a binary operator or
// word, a conditional, an assignment), and by tokens that end it there.
INSTANTIATE_TEST_SUITE_P(
    AfterAName, Chains,
    ::testing::Values(ShapeCase{"a.b", "(. a b)"}, ShapeCase{"a(b)", "(call a b)"},
                      ShapeCase{"a[b]", "([] a b)"}, ShapeCase{"a?.b", "(?. (. a b))"},
                      ShapeCase{"a!.b", "(. (! a) b)"}, ShapeCase{"a++", "(x++ a)"},
                      ShapeCase{"a-- - b", "(- (x-- a) b)"}, ShapeCase{"a * b", "(* a b)"},
                      ShapeCase{"a << b", "(<< a b)"},
                      ShapeCase{"a instanceof b", "(instanceof a b)"},
                      ShapeCase{"a as T", "(as a)"}, ShapeCase{"a ? b : c", "(? a b c)"},
                      ShapeCase{"a = b", "(= a b)"}, ShapeCase{"a &&= b", "(&&= a b)"},
                      ShapeCase{"a<T>(b)", "(call<> a b)"}, ShapeCase{"a, b", "(, a b)"},
                      ShapeCase{"a => b", "(=> a b)"}, ShapeCase{"a", "a"}));

// Chains whose head is a primary expression other than a name (a group, an
// array, an object, a template, `this`): the same links, calls and type
// arguments as after a name, and the operators that may follow them.
INSTANTIATE_TEST_SUITE_P(
    AfterOtherPrimaries, Chains,
    ::testing::Values(ShapeCase{"(a).b(c)", "(call (. (paren a) b) c)"},
                      ShapeCase{"(a)(b)(c)", "(call (call (paren a) b) c)"},
                      ShapeCase{"(a)<T>(b).c", "(. (call<> (paren a) b) c)"},
                      ShapeCase{"(a) < b > (c)", "(call<> (paren a) c)"},
                      ShapeCase{"this.f<T>(x).g", "(. (call<> (. this f) x) g)"},
                      ShapeCase{"[a][0](b)", "(call ([] [a] 0) b)"},
                      ShapeCase{"({}).a?.()", "(?. (call (. (paren {obj}) a)))"},
                      ShapeCase{"`t`.length()", "(call (. (tpl \"t\") length))"},
                      ShapeCase{"this.a = (b).c", "(= (. this a) (. (paren b) c))"},
                      ShapeCase{"(a).b++ + c", "(+ (x++ (. (paren a) b)) c)"},
                      ShapeCase{"this ? [a] : (b)", "(? this [a] (paren b))"},
                      ShapeCase{"(a, b) => a", "(=> a b a)"}));

// Type arguments before a call's `(` anywhere in a chain that the caller
// ends with the call (a plain call, `new`, a chain after either), and the
// places where they must not be taken that way: an optional chain (which
// `new` refuses), `super`, and comparisons.
INSTANTIATE_TEST_SUITE_P(
    GenericCalls, Chains,
    ::testing::Values(ShapeCase{"a.b.c<T>(x)(y)", "(call (call<> (. (. a b) c) x) y)"},
                      ShapeCase{"a[0]<T>(x)", "(call<> ([] a 0) x)"},
                      ShapeCase{"f<T>(x)<U>(y)", "(call<> (call<> f x) y)"},
                      ShapeCase{"new f<T>(x)", "(new<> f (x))"},
                      ShapeCase{"new a.b<T>(x).c<U>(y)", "(call<> (. (new<> (. a b) (x)) c) y)"},
                      ShapeCase{"new new X<T>()<U>()", "(new<> (new<> X ()) ())"},
                      ShapeCase{"a?.b<T>(x)", "(call<> (?. (. a b)) x)"},
                      ShapeCase{"f<T>.g<U>(x)", "(call<> (. (inst f) g) x)"},
                      ShapeCase{"a < b > (c) < d", "(< (call<> a c) d)"}));

// Type arguments after a member access in a chain that calls may continue
// (after a call): an instantiation, a call's or a template's type arguments,
// or comparisons, whatever follows the `>` says.
INSTANTIATE_TEST_SUITE_P(
    TypeArgsAfterMember, Chains,
    ::testing::Values(ShapeCase{"f().a<T>(x)", "(call<> (. (call f) a) x)"},
                      ShapeCase{"f().a<T>", "(inst (. (call f) a))"},
                      ShapeCase{"f().a<T>.b<U>()", "(call<> (. (inst (. (call f) a)) b))"},
                      ShapeCase{"f()[0]<T>(x)(y)", "(call (call<> ([] (call f) 0) x) y)"},
                      ShapeCase{"f()?.a<T>(x)", "(call<> (?. (. (call f) a)) x)"},
                      ShapeCase{"f().a < b", "(< (. (call f) a) b)"},
                      ShapeCase{"f().a < b > c", "(> (< (. (call f) a) b) c)"},
                      ShapeCase{"f().a < b > (c) < d", "(< (call<> (. (call f) a) c) d)"},
                      // `>=` closes the list and leaves `=`.
                      ShapeCase{"f().a < b >= c", "(= (inst (. (call f) a)) c)"}));

// A type-argument list whose first type is generic opens with `<<`, which the
// lexer reads as one token before anyone knows a list opens there. Each row
// runs with JSX off and on; `args` is the first type-argument list of the
// tree with its span, empty when the tree has none.
struct ShiftOpenCase {
  const char* text;
  const char* shape;
  // The list's shape, a space, and its half-open span counted from the start of the text. In
  // `f<<T>(x: T) => T>(g)` the list opens at offset 1, right after `f`, and its closing `>` is at
  // 16, hence `@1..17`.
  const char* args;
};

// Searches from the root down the callees of calls and the left operands of binary expressions
// until a node has a type-argument list of its own. For `f<<T>() => T>(x) << 2` it goes from the
// shift to its left operand, the call, and returns that call's list. The result points into the
// tree, so it is valid only while the tree lives; null means that none was found on this path.
const kuv_ast::TsTypeParamInstantiation* first_type_args(const kuv_ast::Expr& expr) {
  using K = kuv_ast::Expr::Kind;
  const auto& base = expr.base();
  switch (expr.kind()) {
    case K::Call: {
      const auto& call = std::get<kuv_ast::CallExpr>(base);
      // The call's own list wins over one further down its callee, so for `f<T>(x)<U>(y)` this
      // would return the list with `U`.
      if (call.type_args) return &**call.type_args;
      // The callee is a variant, and only a boxed expression can be searched further; with another
      // alternative the search ends in null.
      const auto* callee = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee);
      return callee ? first_type_args(**callee) : nullptr;
    }
    case K::New: {
      const auto& node = std::get<kuv_ast::NewExpr>(base);
      // Unlike a call, a `new` without its own list does not pass the search on to its callee.
      return node.type_args ? &**node.type_args : nullptr;
    }
    case K::TsInstantiation:
      // No test for a missing list is needed here, because an instantiation is made of an
      // expression and its list.
      return &*std::get<kuv_ast::TsInstantiation>(base).type_args;
    case K::OptChain: {
      const auto& chain = kuv_ast::get_node<kuv_ast::OptChainExpr>(base);
      // The base of an optional chain may be a call or a member access. Only the call form is
      // examined for a list, so `a?.b` gives null even if its object holds one.
      const auto* call = std::get_if<kuv_ast::OptCall>(&chain.base);
      return call && call->type_args ? &**call->type_args : nullptr;
    }
    case K::Bin:
      // Only the left side is followed. That is enough for the rows below, where a list beside an
      // operator stands to its left; one in the right operand would go unnoticed.
      return first_type_args(*std::get<kuv_ast::BinExpr>(base).left);
    default:
      return nullptr;
  }
}

// The parameter pairs a row with the JSX setting, so every row runs under both.
class ShiftOpensTypeArgs : public ::testing::TestWithParam<std::tuple<ShiftOpenCase, bool>> {};

// The span is what shows that the first `<` of `<<` was taken as the opening bracket. If the list
// began at the second one, `f<<T>() => T>` would report `@2..13` and not `@1..13`, with the shape
// unchanged.
TEST_P(ShiftOpensTypeArgs, ReadsTheFirstLessThanAlone) {
  const auto& [c, jsx] = GetParam();
  ExprRun run = run_expr(c.text, Syntax::type_script({.jsx = jsx}));
  ASSERT_TRUE(run.ok) << c.text << ": " << run.fatal;
  EXPECT_EQ(shape(*run.expr), c.shape) << c.text;
  EXPECT_EQ(run.recorded, "") << c.text;
  const kuv_ast::TsTypeParamInstantiation* args = first_type_args(*run.expr);
  // A tree without a list gives the empty string, so rows such as `a << b` also fail when a list
  // turns up where none belongs.
  const std::string described = args ? shape(*args) + " " + rel_span(args->span) : "";
  EXPECT_EQ(described, c.args) << c.text;
}

// The later rows guard the opposite mistake, splitting a token that really is a shift. In `a << b
// > (c)` the text after the first `<` starts like a generic function type, but no `=>` follows, so
// it has to fall back to a shift and a comparison. `f<Array<T>>(x)` covers the closing side, where
// `>>` ends two lists: the outer one spans `@1..11` and includes both marks.
INSTANTIATE_TEST_SUITE_P(
    GenericFirstArgument, ShiftOpensTypeArgs,
    ::testing::Combine(
        ::testing::Values(
            ShiftOpenCase{"f<<T>(x: T) => T>(g)", "(call<> f g)", "<(fn <T> (x:T) T)> @1..17"},
            ShiftOpenCase{"f<<T>(x: T) => T, number>(g)", "(call<> f g)",
                          "<(fn <T> (x:T) T),number> @1..25"},
            ShiftOpenCase{"f<<T>() => T>", "(inst f)", "<(fn <T> () T)> @1..13"},
            ShiftOpenCase{"new C<<T>() => T>()", "(new<> C ())", "<(fn <T> () T)> @5..17"},
            ShiftOpenCase{"a.b<<T>() => T>(c)", "(call<> (. a b) c)", "<(fn <T> () T)> @3..15"},
            ShiftOpenCase{"a?.<<T>() => T>()", "(?. (call<> a))", "<(fn <T> () T)> @3..15"},
            ShiftOpenCase{"f<<T>() => T>(x) << 2", "(<< (call<> f x) 2)", "<(fn <T> () T)> @1..13"},
            // The neighbours keep their reading.
            ShiftOpenCase{"a << b", "(<< a b)", ""}, ShiftOpenCase{"a <<= 1", "(<<= a 1)", ""},
            ShiftOpenCase{"a << b > (c)", "(> (<< a b) (paren c))", ""},
            ShiftOpenCase{"a << b >> c", "(>> (<< a b) c)", ""},
            ShiftOpenCase{"f<T>(x)", "(call<> f x)", "<T> @1..4"},
            ShiftOpenCase{"f<Array<T>>(x)", "(call<> f x)", "<Array<T>> @1..11"},
            ShiftOpenCase{"a < <T>() => void > (b)", "(call<> a b)", "<(fn <T> () void)> @2..19"}),
        ::testing::Bool()),
    [](const auto& info) {
      // `Combine` varies its last generator fastest, so neighbouring indices share a row and
      // differ in JSX: indices 4 and 5 become `2` and `2_jsx`. The divisor is the number of JSX
      // values and must change with it, since test names have to be unique.
      return std::to_string(info.index / 2) + (std::get<1>(info.param) ? "_jsx" : "");
    });

// The same in module code at the other places a list opens: heritage
// clauses, a JSX element's name, and the example that first showed the fault.
// `end` is the end of the list that opens at the first `<<`, whose first type
// must be a function type.
struct ShiftOpenItemCase {
  const char* text;
  // Each row fixes its own JSX mode, unlike the table above. The row whose list follows an element
  // name needs it on, and some texts are listed once for each mode.
  bool jsx;
  // Offset in the text just past the closing `>`. In `class A extends B<<T>() => T> {}` the list
  // opens at 17 and closes with the `>` at 28, so the value is 29.
  uint32_t end;
};

// Separate from the expression fixture because declarations, heritage clauses and JSX elements
// need a whole module to be parsed.
class ShiftOpensTypeArgsInModules : public ::testing::TestWithParam<ShiftOpenItemCase> {};

// Looks for the list in the module's JSON instead of walking the tree, since the lists hang on
// many kinds of nodes that `first_type_args` does not visit.
TEST_P(ShiftOpensTypeArgsInModules, ReadsTheFirstLessThanAlone) {
  const ShiftOpenItemCase& c = GetParam();
  Source src(c.text);
  std::vector<Error> recorded;
  auto module = parse_file_as_module(*src.file, Syntax::type_script({.jsx = c.jsx}),
                                     kuv_ast::EsVersion::latest(), nullptr, recorded);
  ASSERT_TRUE(module.has_value()) << c.text << ": " << message_line(module.error());
  EXPECT_EQ(message_lines(recorded), "") << c.text;
  const std::string_view text(c.text);
  // Builds the exact beginning of the serialized list, so it depends on the serializer's key order
  // and its lack of spaces. Spans in the JSON are file positions, which is why `kFileStart` is
  // added to both ends: the first row expects `kFileStart + 1` and `kFileStart + 17`. The string
  // stops after the first parameter's type, leaving everything behind it open.
  const std::string list = "{\"type\":\"TsTypeParameterInstantiation\",\"span\":{\"start\":" +
                           std::to_string(kFileStart + text.find("<<")) +
                           ",\"end\":" + std::to_string(kFileStart + c.end) +
                           ",\"ctxt\":0},\"params\":[{\"type\":\"TsFunctionType\"";
  EXPECT_NE(json(*module).find(list), std::string::npos) << c.text << "\n" << json(*module);
  // The spaces tell a real shift from an opening list. Rows must therefore write a shift as ` <<
  // `, keep list openings unspaced, and put the list before any shift, because the start above is
  // taken from the first `<<` in the text.
  if (text.find(" << ") != std::string_view::npos) {
    EXPECT_NE(json(*module).find("\"operator\":\"<<\""), std::string::npos) << c.text;
  }
}

// The `dual` rows hold two generic function types in one list. The second sits after a comma and
// opens with a plain `<`, so only the first depends on splitting `<<`, while `end` shows that the
// list was read through to its last `>`.
INSTANTIATE_TEST_SUITE_P(
    GenericFirstArgument, ShiftOpensTypeArgsInModules,
    ::testing::Values(
        ShiftOpenItemCase{"f<<T>(x: T) => T>(g);", false, 17},
        ShiftOpenItemCase{"const m = dual<<A, B>(f: (a: A) => B) => (s: S<A>) => S<B>, "
                          "<A, B>(s: S<A>, f: (a: A) => B) => S<B>>(2, (s, f) => s);",
                          false, 100},
        ShiftOpenItemCase{"const m = dual<<A, B>(f: (a: A) => B) => (s: S<A>) => S<B>, "
                          "<A, B>(s: S<A>, f: (a: A) => B) => S<B>>(2, (s, f) => s);",
                          true, 100},
        ShiftOpenItemCase{"class A extends B<<T>() => T> {}", false, 29},
        ShiftOpenItemCase{"class A extends B<<T>() => T> {}", true, 29},
        ShiftOpenItemCase{"class A implements I<<T>() => T> {}", false, 32},
        ShiftOpenItemCase{"const A = class extends B<<T>() => T> {};", true, 37},
        ShiftOpenItemCase{"interface I extends J<<T>() => T> {}", false, 33},
        ShiftOpenItemCase{"const e = <C<<T>() => T> />;", true, 24},
        // A shift after the list stays a shift.
        ShiftOpenItemCase{"function g<T>(a: T): void { f<<U>() => U>(a); a << b; }", true, 41}),
    [](const auto& info) { return std::to_string(info.index); });

// Here `<<` opens the expression, so there is no left operand and it cannot be a shift: the first
// `<` starts a type assertion and the second the function type's parameters. The assertion's span
// takes in its operand `g`, hence `@0..17`. A plain `TEST` may share the fixture's name because
// the parameterized tests are registered under their instantiation prefix.
TEST(ShiftOpensTypeArgs, TypeAssertionOfAGenericFunctionType) {
  ExprRun run = run_expr("<<T>(x: T) => T>g");
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(shape(*run.expr), "(<> g)");
  const auto& assertion = std::get<kuv_ast::TsTypeAssertion>(run.expr->base());
  EXPECT_EQ(shape(*assertion.type_ann), "(fn <T> (x:T) T)");
  EXPECT_EQ(rel_span(assertion.span), "@0..17");
}

// Unwraps the tree from the outside in: the call, its callee `a?.b.c`, then that member's object
// `a?.b`. All three start at 0 and differ only in their ends, 9, 6 and 4.
TEST(ChainSpans, EveryLinkStartsAtTheChainStart) {
  ExprRun run = run_expr("a?.b.c(1)");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& call = std::get<kuv_ast::CallExpr>(run.expr->base());
  EXPECT_EQ(rel_span(call.span), "@0..9");
  const auto& member =
      std::get<kuv_ast::MemberExpr>(std::get<kuv_ast::Box<kuv_ast::Expr>>(call.callee)->base());
  EXPECT_EQ(rel_span(member.span), "@0..6");
  const auto& chain = kuv_ast::get_node<kuv_ast::OptChainExpr>(member.obj->base());
  EXPECT_EQ(rel_span(chain.span), "@0..4");
  // The question-dot token covers the `?` alone.
  EXPECT_EQ(rel_span(chain.question_dot_token), "@1..2");
}

// The group's parenthesis counts as part of the chain, so the spans start at 0 and not at `a`,
// which is at offset 1. This holds for the member and for both calls.
TEST(ChainSpans, CallsAfterAGroupStartAtItsParenthesis) {
  ExprRun run = run_expr("(a).b(c)(d)");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& outer = std::get<kuv_ast::CallExpr>(run.expr->base());
  EXPECT_EQ(rel_span(outer.span), "@0..11");
  const auto& inner =
      std::get<kuv_ast::CallExpr>(std::get<kuv_ast::Box<kuv_ast::Expr>>(outer.callee)->base());
  EXPECT_EQ(rel_span(inner.span), "@0..8");
  const auto& member =
      std::get<kuv_ast::MemberExpr>(std::get<kuv_ast::Box<kuv_ast::Expr>>(inner.callee)->base());
  EXPECT_EQ(rel_span(member.span), "@0..5");
}

// The property's span runs from `[` through `]`, including spaces inside: `[ 0 ]` is `@1..6` and
// `[1]` is `@6..9`. The member around it starts at the object instead.
TEST(ChainSpans, ComputedPropertiesSpanTheirBrackets) {
  ExprRun run = run_expr("a[ 0 ][1]");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& outer = std::get<kuv_ast::MemberExpr>(run.expr->base());
  EXPECT_EQ(rel_span(outer.span), "@0..9");
  EXPECT_EQ(rel_span(std::get<kuv_ast::ComputedPropName>(outer.prop).span), "@6..9");
  const auto& inner = std::get<kuv_ast::MemberExpr>(outer.obj->base());
  EXPECT_EQ(rel_span(inner.span), "@0..6");
  EXPECT_EQ(rel_span(std::get<kuv_ast::ComputedPropName>(inner.prop).span), "@1..6");
}

// Having no list and having an empty one are different states of `args`: absent for `new C.d`,
// present with no elements for `new C()`. Code that reads `args` has to test for presence first.
TEST(ChainSpans, NewWithoutArgumentsEndsAtTheCallee) {
  ExprRun run = run_expr("new C.d");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& node = std::get<kuv_ast::NewExpr>(run.expr->base());
  EXPECT_EQ(rel_span(node.span), "@0..7");
  EXPECT_FALSE(node.args.has_value());
  ExprRun with_list = run_expr("new C()");
  ASSERT_TRUE(with_list.ok);
  const auto& listed = std::get<kuv_ast::NewExpr>(with_list.expr->base());
  ASSERT_TRUE(listed.args.has_value());
  EXPECT_TRUE(listed.args->empty());
}

// The spread belongs to the argument entry, not to its expression: `spread` holds the span of the
// three dots, `@5..8` here, and is absent for a plain argument.
TEST(ChainSpans, SpreadArgumentsKeepTheDotsSpan) {
  ExprRun run = run_expr("f(a, ...b)");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& call = std::get<kuv_ast::CallExpr>(run.expr->base());
  ASSERT_EQ(call.args.size(), 2u);
  EXPECT_FALSE(call.args[0].spread.has_value());
  ASSERT_TRUE(call.args[1].spread.has_value());
  EXPECT_EQ(rel_span(*call.args[1].spread), "@5..8");
}

// Argument lists and object literals are kept without spare room when they
// have one or two items (the commonest calls and short objects), however
// their items are read; longer ones keep every item.
TEST(ListRoom, ShortArgumentAndPropertyListsAreExactlySized) {
  // Shared by both tables below, one for calls and one for object literals.
  struct Case {
    const char* text;
    size_t size;
    // When false, only the number of items is checked and spare capacity is allowed. That covers
    // lists of three or more, and also one item with a trailing comma, as in `f(a,)`.
    bool exact;
  };
  const Case calls[] = {
      {"f()", 0, true},           {"f(a)", 1, true},        {"f(...a)", 1, true},
      {"f(a, b)", 2, true},       {"f(...a, b)", 2, true},  {"f(a, ...b)", 2, true},
      {"f(g(a, b), c)", 2, true}, {"f(a, b, c)", 3, false}, {"f(a, b, c, d, e)", 5, false},
      {"f(a,)", 1, false},
  };
  for (const Case& c : calls) {
    SCOPED_TRACE(c.text);
    ExprRun run = run_expr(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    const auto& args = std::get<kuv_ast::CallExpr>(run.expr->base()).args;
    ASSERT_EQ(args.size(), c.size);
    if (c.exact) {
      // For `f()` this demands a capacity of 0, so an empty list must not reserve anything either.
      EXPECT_EQ(args.capacity(), c.size);
    }
  }
  const Case objects[] = {
      {"({})", 0, true},           {"({a})", 1, true},        {"({a: 1, b})", 2, true},
      {"({...a, b: 2})", 2, true}, {"({a, b, c})", 3, false}, {"({a,})", 1, false},
  };
  for (const Case& c : objects) {
    SCOPED_TRACE(c.text);
    ExprRun run = run_expr(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    // Parentheses are kept as a node of their own, so the object literal has to be taken out of
    // the group first.
    const auto& paren = std::get<kuv_ast::ParenExpr>(run.expr->base());
    const auto& props = std::get<kuv_ast::ObjectLit>(paren.expr->base()).props;
    ASSERT_EQ(props.size(), c.size);
    if (c.exact) {
      EXPECT_EQ(props.capacity(), c.size);
    }
  }
}

// Separates the two ways an error is reported. A fatal one ends the parse without a tree; recorded
// ones are collected while parsing goes on, and both can occur for one text.
struct ErrorCase {
  const char* text;
  // Message and span without a line break; empty when the parse must succeed.
  const char* fatal;
  // One line for each recorded error, each ending in a line break; empty when there must be none.
  const char* recorded;
};

class ChainErrors : public ::testing::TestWithParam<ErrorCase> {};

// Does not stop on a failed parse, because failure is what most rows expect. Both strings are
// compared for every row, so an additional recorded error fails the test as surely as a wrong
// fatal one.
TEST_P(ChainErrors, ReportExactly) {
  const ErrorCase& c = GetParam();
  ExprRun run = run_expr(c.text);
  EXPECT_EQ(run.fatal, c.fatal) << c.text;
  EXPECT_EQ(run.recorded, c.recorded) << c.text;
}

// Spans often mark the token the parser had reached, not the cause: `super?.()` reports the `)` at
// 8. Errors at the end of input fall on the last token, so `f(a` gives `@2..3`, the `a`. In `new
// a?.b<T>()` the `<` at 8 is recorded as an unexpected token, reading goes on, and the empty `()`
// at `@11..13` is then fatal.
INSTANTIATE_TEST_SUITE_P(
    TypeScript, ChainErrors,
    ::testing::Values(
        ErrorCase{"new a?.b()", "Constructor in/after an optional chaining is not allowed. @4..8",
                  ""},
        ErrorCase{"new a?.b.c", "Constructor in/after an optional chaining is not allowed. @4..8",
                  ""},
        // Deeper member chains on an optional chain are refused the same way.
        ErrorCase{"new a?.b.c.d()",
                  "Constructor in/after an optional chaining is not allowed. @4..8", ""},
        // With type arguments, `<` and `>` are comparisons there.
        ErrorCase{"new a?.b<T>()", "Parenthesized expression cannot be empty @11..13",
                  "Expression expected @8..9\n"},
        ErrorCase{"new a?.b.c<T>()", "Parenthesized expression cannot be empty @13..15",
                  "Expression expected @10..11\n"},
        // The type arguments before a template are read as a member suffix.
        ErrorCase{"f<T>`t`", "Tagged Templates is not supported. @4..5", ""},
        ErrorCase{"f().a<T>`t`", "Tagged Templates is not supported. @8..9", ""},
        // Arguments that fail to parse leave `<` and `>` to be comparisons.
        ErrorCase{"f().a<T>(,)", "Expression expected @9..10", ""},
        ErrorCase{"super", "Invalid access to super @0..5", ""},
        ErrorCase{"new super()", "Invalid `super()` @9..10", ""},
        ErrorCase{"super?.()", "Super call cannot be optional @8..9", ""},
        ErrorCase{"super?.x", "Invalid access to super @7..8", ""},
        ErrorCase{"import", "Unexpected token `<eof>`. Expected `.` or `(` @0..6", ""},
        ErrorCase{"new import(x)", "Import is not allowed here @10..11", ""},
        ErrorCase{"import?.('m')", "Unexpected token `?`. Expected `.` or `(` @6..7", ""},
        ErrorCase{"new.tar", "Unexpected token `tar`. Expected target @4..7", ""},
        ErrorCase{"f(a", "Expected ')', got '<eof>' @2..3", ""},
        ErrorCase{"f(a b)", "Expected ',', got 'b' @4..5", ""},
        ErrorCase{"f(,)", "Expression expected @2..3", ""},
        ErrorCase{"f(a,,b)", "Expression expected @4..5", ""},
        ErrorCase{"a[0", "Expected ']', got '<eof>' @2..3", ""},
        ErrorCase{"f(...)", "Expression expected @5..6", ""},
        ErrorCase{"new.target", "",
                  "'new.target' is only allowed in the body of a function declaration, function "
                  "expression, or "
                  "class. @0..10\n"}));

// The label is not part of the message text, which for this input points at the `)` with `@5..6`.
// The text is therefore parsed a second time to get the error object itself, whose label marks the
// dots at `@2..5`.
TEST(ChainErrors, SpreadWithoutExpressionIsLabelledAtTheDots) {
  ExprRun run = run_expr("f(...)");
  ASSERT_FALSE(run.ok);
  Source src("f(...)");
  std::vector<Error> recorded;
  auto result = parse_file_as_expr(*src.file, Syntax::type_script(), kuv_ast::EsVersion::latest(),
                                   nullptr, recorded);
  ASSERT_FALSE(result);
  const SyntaxError& kind = result.error().kind();
  // Checked before `label()` is dereferenced, as a label is to be expected only on an error of
  // this kind.
  ASSERT_EQ(kind.kind(), SyntaxError::WithLabel);
  EXPECT_EQ(rel_span(kind.label()->span), "@2..5");
  EXPECT_EQ(kind.label()->note, "An expression should follow '...'");
}

// The reported span runs from the parenthesis through the comma, `@6..9`. With `import_assertions`
// set the comma is accepted, and it adds no second argument to the tree.
TEST(ChainErrors, TrailingCommaInDynamicImportOnlyUnderPlainEcmaScript) {
  ExprRun es = run_expr("import(x,)", Syntax::ecma_script());
  EXPECT_EQ(es.fatal, "Trailing comma is disallowed inside import(...) arguments @6..9");
  EcmaScriptFlags flags;
  flags.import_assertions = true;
  ExprRun with_assertions = run_expr("import(x,)", Syntax::ecma_script(flags));
  ASSERT_TRUE(with_assertions.ok) << with_assertions.fatal;
  EXPECT_EQ(shape(*with_assertions.expr), "(call import x)");
}

// The error lands on the property name at `@6..7`, not on `super`. Setting `direct_super_allowed`
// alone makes the same text valid, while the TypeScript rows above accept `super.m()` without any
// such context.
TEST(ChainErrors, SuperPropertyUnderEcmaScriptNeedsAMethodBody) {
  ExprRun outside = run_expr("super.x", Syntax::ecma_script());
  EXPECT_EQ(outside.fatal, "Invalid access to super @6..7");
  Context method;
  method.direct_super_allowed = true;
  ExprRun inside = run_expr_in("super.x", method, Syntax::ecma_script());
  ASSERT_TRUE(inside.ok) << inside.fatal;
  EXPECT_EQ(shape(*inside.expr), "(. super x)");
}

// Each flag is set alone, so any one of the three has to be enough. With none of them the same
// meta property still parses but records an error, as the last `ChainErrors` row expects.
TEST(MetaProperties, NewTargetIsAllowedInFunctionsParametersAndClasses) {
  for (Context ctx : {Context{.in_non_arrow_function = true}, Context{.in_parameters = true},
                      Context{.in_class = true}}) {
    ExprRun run = run_expr_in("new.target.name", ctx);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(shape(*run.expr), "(. new.target name)");
    EXPECT_EQ(run.recorded, "");
  }
}

// The error is recorded, not fatal, so script code still gets its tree. An empty `Context` is
// passed explicitly because `run_expr` by itself reads `import.meta.url` without an error, as the
// `SuperAndImport` rows show.
TEST(MetaProperties, ImportMetaOutsideModuleCodeIsRecorded) {
  ExprRun script = run_expr_in("import.meta", Context{});
  ASSERT_TRUE(script.ok) << script.fatal;
  EXPECT_EQ(shape(*script.expr), "import.meta");
  EXPECT_EQ(script.recorded, "'import.meta' cannot be used outside of module code. @0..11\n");
  ExprRun module = run_expr_in("import.meta", module_ctx());
  ASSERT_TRUE(module.ok);
  EXPECT_EQ(module.recorded, "");
}

}  // namespace
}  // namespace kuv_parser::test
