// What the printed goldens cannot show: the spans, contexts and flags of the
// nodes the dialect passes make or move, the settings that print alike, and
// passes over input nested as deep as the parser allows, on a request's
// stack.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kuv_ast/json_writer.hpp"
#include "kuv_transforms/arrow_function.hpp"
#include "kuv_transforms/class_prop.hpp"
#include "kuv_transforms/json.hpp"
#include "kuv_transforms/loops.hpp"
#include "kuv_transforms/reassigned.hpp"
#include "kuv_transforms/shorthand_property.hpp"
#include "kuv_transforms/watch_call_expr.hpp"
#include "kuv_visit/visit.hpp"
#include "pass_suite_util.hpp"
#include "stack_thread.hpp"

namespace kuv_transforms_test {
namespace {

using namespace kuv_ast;
using kuv_common::SourceSpan;

// The parsed module after `pass`.
template <class Pass>
Module run(std::string_view source, Pass pass) {
  // The check is an EXPECT because a fatal gtest assertion cannot be used in a function that
  // returns a value. After a failed parse the caller gets an empty module, and the `at` calls of
  // the accessors below then throw, which fails the test instead of reading past the end.
  kuv_kotlin_codegen::test::Parsed parsed = parse(source);
  EXPECT_TRUE(parsed.module.has_value()) << parsed.err;
  if (!parsed.module) return Module{};
  kuv_visit::visit_mut_with(*parsed.module, pass);
  return std::move(*parsed.module);
}

// The accessors below build on this one and give references into the module, so the module has to
// outlive them. A node of another kind makes `std::get` throw, so each access also checks the
// shape of the tree.
Stmt& stmt_at(Module& m, size_t i) { return std::get<Stmt>(m.body.at(i)); }

Function& fn_at(Module& m, size_t i) {
  return *std::get<FnDecl>(std::get<Decl>(stmt_at(m, i))).function;
}

Class& class_at(Module& m, size_t i) {
  return *std::get<ClassDecl>(std::get<Decl>(stmt_at(m, i))).class_;
}

// Reads the first declarator only, through an optional and then a box. The declaration must have
// an initializer, since an empty optional is not checked for here.
Expr& init_at(Module& m, size_t i) {
  return **std::get<Box<VarDecl>>(std::get<Decl>(stmt_at(m, i)))->decls.front().init;
}

// The context is compared as well as the position, so a made node that picked up the context of
// some source node does not count as empty.
bool is_empty_span(SourceSpan s) { return s.is_dummy() && s.ctxt == SourceSpan().ctxt; }

TEST(Shorthand, KeyAndValueCarryTheShorthandIdentifiersSpan) {
  Module m = run("const o = { a, b: 1 };", kuv_transforms::Shorthand());
  auto& props = std::get<ObjectLit>(init_at(m, 0)).props;
  const auto& kv = std::get<KeyValueProp>(*std::get<Box<Prop>>(props.at(0)));
  const Ident& key = std::get<Ident>(kv.key);
  const Ident& value = std::get<Ident>(*kv.value);
  EXPECT_EQ(key.sym.view(), "a");
  EXPECT_EQ(value.sym.view(), "a");
  // `a` sits at offsets 12..13 of the source.
  EXPECT_EQ(key.span.hi.value - key.span.lo.value, 1u);
  // Both identifiers come from the one `a` in the source, so each points back to it; an empty span
  // on either would lose that position.
  EXPECT_EQ(key.span, value.span);
  EXPECT_FALSE(key.span.is_dummy());
}

TEST(For, TheLoopKeepsTheForStatementsSpanAndTheScopeTakesIt) {
  const char* source = "for (let i = 0; i < 3; i++) f(i);";
  Module swift = run(source, kuv_transforms::For(false));
  const auto& block = std::get<BlockStmt>(stmt_at(swift, 0));
  // The scope block holds `let i = 0` at index 0 and the loop at index 1, which keeps `i` local to
  // the loop as it was in the `for`.
  const auto& loop = std::get<WhileStmt>(block.stmts.at(1));
  EXPECT_EQ(block.span, loop.span);
  // The whole source, from `for` to the last semicolon, is 33 characters long.
  EXPECT_EQ(loop.span.lo.value + 33, loop.span.hi.value);
  EXPECT_TRUE(is_empty_span(std::get<BlockStmt>(*loop.body).span));

  Module kotlin = run(source, kuv_transforms::For(true));
  // With `true` the same block sits under a `run` label. The label and its statement have no
  // counterpart in the source, so their spans are empty, while the block inside still has the
  // loop's span.
  const auto& labelled = std::get<LabeledStmt>(stmt_at(kotlin, 0));
  EXPECT_TRUE(is_empty_span(labelled.span));
  EXPECT_TRUE(is_empty_span(labelled.label.span));
  EXPECT_EQ(labelled.label.sym.view(), "run");
  EXPECT_EQ(std::get<BlockStmt>(*labelled.body).span, loop.span);
}

TEST(For, AnAbsentTestIsTrueAtTheLoopsSpan) {
  Module m = run("for (;;) g();", kuv_transforms::For(true));
  // Without an initializer there is nothing to scope, so the loop is the statement itself, with
  // neither block nor label around it, even with the setting `true`.
  const auto& loop = std::get<WhileStmt>(stmt_at(m, 0));
  const auto& test = std::get<Bool>(std::get<Lit>(*loop.test));
  EXPECT_TRUE(test.value);
  EXPECT_EQ(test.span, loop.span);
}

TEST(Json, AnAbsentJsonClassGivesAnEmptyTypeName) {
  Module m = run("function f() { return { a: 1 }; }", kuv_transforms::Json("", true, true));
  // The source gives `f` no return type, so the annotation read here was made by the pass.
  const auto& ann = **fn_at(m, 0).return_type;
  EXPECT_TRUE(is_empty_span(ann.span));
  const auto& ref = std::get<TsTypeRef>(*ann.type_ann);
  EXPECT_EQ(std::get<Ident>(ref.type_name).sym.view(), "");
  EXPECT_FALSE(ref.type_params.has_value());
}

TEST(Json, DeferredWrapsTheChosenNameAsItsOneTypeArgument) {
  Module m = run("async function f() { return { a: 1 } as Options; }",
                 kuv_transforms::Json("KUVJSONObject", true, true));
  // Two things meet in this type: the name in the assertion, `Options`, is taken instead of the
  // class given to the pass, and `async` puts `Deferred` around it.
  const auto& ref = std::get<TsTypeRef>(*(*fn_at(m, 0).return_type)->type_ann);
  EXPECT_EQ(std::get<Ident>(ref.type_name).sym.view(), "Deferred");
  ASSERT_TRUE(ref.type_params.has_value());
  ASSERT_EQ((*ref.type_params)->params.size(), 1u);
  const auto& inner = std::get<TsTypeRef>(*(*ref.type_params)->params.front());
  EXPECT_EQ(std::get<Ident>(inner.type_name).sym.view(), "Options");
}

TEST(Json, ATypedLiteralKeepsItsOwnSpanAndPropertyOrder) {
  Module m =
      run("const o = { b: 1, a: 2 } as Box<T>;", kuv_transforms::Json("KUVJSONObject", true, true));
  // The literal is now the initializer itself; had the assertion node stayed around it, this
  // `std::get` would throw. Of `Box<T>` only the name is kept, without its type argument.
  const auto& lit = std::get<ObjectLit>(init_at(m, 0));
  ASSERT_TRUE(lit.super_class.has_value());
  EXPECT_EQ(lit.super_class->view(), "Box");
  // `{ b: 1, a: 2 }` is 14 characters, the assertion after it is not part of it.
  EXPECT_EQ(lit.span.hi.value - lit.span.lo.value, 14u);
  // `b` stands before `a` in the source, so a pass that sorted the properties would fail here.
  ASSERT_EQ(lit.props.size(), 2u);
  const auto& first = std::get<KeyValueProp>(*std::get<Box<Prop>>(lit.props[0]));
  EXPECT_EQ(std::get<Ident>(first.key).sym.view(), "b");
}

TEST(WatchCallExpr, TheRenamedParameterIsNewAndTheLocalKeepsTheOldIdentifier) {
  Module m = run("this.$watch('v', (value: string) => { use(value); });",
                 kuv_transforms::WatchCallExpr(false));
  // The handler is expected to become `(__value) => { let value = __value as string; use(value);
  // }`. The body can go on using the old name, and the declared type moves from the parameter to
  // the assertion.
  auto& call = std::get<CallExpr>(*std::get<ExprStmt>(stmt_at(m, 0)).expr);
  auto& arrow = kuv_ast::get_node<ArrowExpr>(*call.args.at(1).expr);
  const auto& param = std::get<BindingIdent>(arrow.params.at(0));
  EXPECT_EQ(param.id.sym.view(), "__value");
  EXPECT_TRUE(is_empty_span(param.id.span));
  EXPECT_FALSE(param.type_ann.has_value());

  auto& body = std::get<BlockStmt>(arrow.body).stmts;
  // One statement is the new local, the other the `use(value)` that was there before.
  ASSERT_EQ(body.size(), 2u);
  const auto& decl = *std::get<Box<VarDecl>>(std::get<Decl>(body[0]));
  EXPECT_EQ(decl.kind, VarDeclKind::Let);
  const auto& local = std::get<BindingIdent>(decl.decls.at(0).name);
  EXPECT_EQ(local.id.sym.view(), "value");
  // The local takes over the identifier from the source, so its span is a real one, unlike that of
  // `__value`.
  EXPECT_FALSE(local.id.span.is_dummy());
  EXPECT_FALSE(local.type_ann.has_value());
  const auto& as = std::get<TsAsExpr>(**decl.decls[0].init);
  EXPECT_EQ(std::get<Ident>(*as.expr).sym.view(), "__value");
  const auto& type = std::get<TsKeywordType>(*as.type_ann);
  EXPECT_EQ(type.kind, TsKeywordTypeKind::TsStringKeyword);
}

TEST(ClassProperty, ANewPropertyTakesNoFlagsFromItsAccessor) {
  Module m = run("class A { private static get count(): number { return 0; } }",
                 kuv_transforms::ClassProperty());
  Class& cls = class_at(m, 0);
  // The class has no field `count`, so the pass makes a property to hold the getter. `private` and
  // `static` stay on the getter and are not copied to the property.
  ASSERT_EQ(cls.body.size(), 1u);
  const auto& prop = std::get<ClassProp>(cls.body[0]);
  EXPECT_FALSE(prop.is_static);
  EXPECT_FALSE(prop.accessibility.has_value());
  EXPECT_TRUE(is_empty_span(prop.span));
  EXPECT_FALSE(prop.setter.has_value());
  ASSERT_TRUE(prop.getter.has_value());
  EXPECT_TRUE(prop.getter->is_static);
  EXPECT_EQ(prop.getter->accessibility, Accessibility::Private);
  EXPECT_EQ(prop.getter->kind, MethodKind::Getter);
  EXPECT_FALSE(prop.getter->function->body->stmts.empty());
}

TEST(ClassProperty, ThePassFindsTheFirstPropertyAsAScanWould) {
  // Duplicate fields, accessors before and after the fields they join,
  // string and computed keys: the pass (which finds properties through an
  // index of the list it builds) and folding by a scan of the list, member
  // by member, make the same list.
  const std::string_view source =
      "class A { a: number; a = 1; get a(): number { return 1; } set b(x: string) {}"
      " b = 2; get b(): string { return ''; } get 'c'(): number { return 3; }"
      " set c(v: number) {} static d = 4; get [d](): number { return 4; } set a(v: number) {}"
      " get c(): number { return 5; } }";
  kuv_kotlin_codegen::test::Parsed parsed = parse(source);
  ASSERT_TRUE(parsed.module.has_value()) << parsed.err;
  // This is the expected list, built from an unchanged parse of the source: fields and plain
  // methods are copied, and each accessor is folded into what has been gathered so far. Order
  // matters, because an accessor can only join a property that is already in the list.
  std::vector<ClassMember> scanned;
  for (const ClassMember& member : class_at(*parsed.module, 0).body) {
    const auto* method = std::get_if<ClassMethod>(&member);
    if (method == nullptr || method->kind == MethodKind::Method) {
      scanned.push_back(member);
    } else {
      kuv_transforms::class_prop::fold_with_members(method->kind == MethodKind::Getter, *method,
                                                    scanned);
    }
  }
  Module m = run(source, kuv_transforms::ClassProperty());
  const std::vector<ClassMember>& passed = class_at(m, 0).body;
  ASSERT_EQ(passed.size(), scanned.size());
  // The eight are `a`, `a = 1`, the `b` made for its setter, `b = 2`, `'c'`, `c`, `static d` and
  // `[d]`. The string key and the computed key thus do not match the plain names `c` and `d`.
  EXPECT_EQ(passed.size(), 8u);
  for (size_t i = 0; i < passed.size(); ++i) {
    std::string a, b;
    // Comparing the serialized text covers the types, values and accessors of a member, not just
    // its name.
    kuv_ast::serialize(passed[i], a);
    kuv_ast::serialize(scanned[i], b);
    EXPECT_EQ(a, b) << i;
  }
  // The accessors of `a` joined the first field `a`.
  const auto& a = std::get<ClassProp>(passed.at(0));
  EXPECT_TRUE(a.getter.has_value() && a.setter.has_value());
}

TEST(ClassProperty, ALaterAccessorReplacesAnEarlierOneOfItsKind) {
  Module m =
      run("class A { v: number; get v(): number { return 1; } get v(): number { return 2; } }",
          kuv_transforms::ClassProperty());
  Class& cls = class_at(m, 0);
  // The field and both getters end up as one property, and the returned 2 below shows that the
  // second getter is the one kept.
  ASSERT_EQ(cls.body.size(), 1u);
  const auto& prop = std::get<ClassProp>(cls.body[0]);
  const auto& ret = std::get<ReturnStmt>(prop.getter->function->body->stmts.at(0));
  EXPECT_EQ(std::get<Number>(std::get<Lit>(**ret.arg)).value, 2);
}

TEST(Reassigned, TheLocalCopyIsMadeWithEmptySpans) {
  Module m = run("function f(a: number) { a = 1; }", kuv_transforms::Reassigned());
  auto& body = fn_at(m, 0).body->stmts;
  // Since `a` is assigned in the body, `var a = a` goes in front of the assignment, its
  // initializer reading the parameter.
  const auto& decl = *std::get<Box<VarDecl>>(std::get<Decl>(body.at(0)));
  EXPECT_EQ(decl.kind, VarDeclKind::Var);
  EXPECT_TRUE(is_empty_span(decl.span));
  const auto& declarator = decl.decls.at(0);
  EXPECT_TRUE(is_empty_span(std::get<BindingIdent>(declarator.name).id.span));
  const Ident& init = std::get<Ident>(**declarator.init);
  EXPECT_EQ(init.sym.view(), "a");
  EXPECT_TRUE(is_empty_span(init.span));
}

TEST(Reassigned, CandidatesOfAConstructorIncludeParameterProperties) {
  Module m =
      run("class A { constructor(private a: number, b: number = 1, { d }: T, ...c: number[]) {} }",
          kuv_transforms::Reassigned());
  const auto& ctor = std::get<Constructor>(class_at(m, 0).body.at(0));
  std::vector<std::string> names;
  // The function lists the names that could need a copy, whether or not they are assigned; this
  // constructor's body is empty. `{ d }` adds no name, while the default value of `b` and the rest
  // form of `c` do not keep them out.
  for (const auto& name : kuv_transforms::reassigned::parse_params_constructor(ctor.params)) {
    names.push_back(name.str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

// Passes whose settings print alike in both chains still take them.
TEST(Settings, PassesWithoutSettingsLeaveWhatTheyDoNotRewrite) {
  // Each source is close to something a pass rewrites but lacks the trigger: a key already written
  // out, a parameter that is not assigned, a getter in an object literal and not in a class, a
  // `continue` in a loop that is already a `while`.
  expect_unchanged(
      [](Module& m) {
        kuv_transforms::Shorthand shorthand;
        kuv_transforms::Reassigned reassigned;
        kuv_transforms::ClassProperty class_property;
        kuv_transforms::For loops(true);
        kuv_transforms::ForIn for_in;
        kuv_visit::visit_mut_with(m, shorthand);
        kuv_visit::visit_mut_with(m, reassigned);
        kuv_visit::visit_mut_with(m, class_property);
        kuv_visit::visit_mut_with(m, loops);
        kuv_visit::visit_mut_with(m, for_in);
        // The return type is spelled out because the lambda has to serve as a `PassRun`; these
        // visits report no message.
        return std::optional<std::string>();
      },
      {"const o = { a: 1, ...b, get c(): number { return 1; } };",
       "function f(a: number) { return a; }", "class A { m(): void {} }",
       "for (const x of xs) f(x);", "while (c) { continue; }"});
}

// ---- deep input

constexpr size_t kDepth = 300;

std::string repeat(std::string_view part, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += part;
  return out;
}

// Runs `body` on a thread with a request's stack.
void on_request_stack(const std::function<void()>& body) {
  // A fatal check returns only from the function it stands in, so the rest of the calling test
  // would still run after a failure here.
  ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, body));
}

// Counts the nodes of one kind in a tree. `Node` has to be one of the five kinds with a method
// below; for another type the count would stay 0.
template <class Node>
struct Count : kuv_visit::Visit<Count<Node>> {
  size_t n = 0;
  void visit_while_stmt(const WhileStmt& s) {
    if constexpr (std::is_same_v<Node, WhileStmt>) ++n;
    // Each method goes on into the children after counting. Without that, the walk would stop at
    // the outermost match and give 1 for 300 nested loops.
    kuv_visit::visit_while_stmt(*this, s);
  }
  void visit_return_stmt(const ReturnStmt& s) {
    if constexpr (std::is_same_v<Node, ReturnStmt>) ++n;
    kuv_visit::visit_return_stmt(*this, s);
  }
  void visit_key_value_prop(const KeyValueProp& p) {
    if constexpr (std::is_same_v<Node, KeyValueProp>) ++n;
    kuv_visit::visit_key_value_prop(*this, p);
  }
  void visit_var_decl(const VarDecl& d) {
    if constexpr (std::is_same_v<Node, VarDecl>) ++n;
    kuv_visit::visit_var_decl(*this, d);
  }
  void visit_class_prop(const ClassProp& p) {
    if constexpr (std::is_same_v<Node, ClassProp>) ++n;
    kuv_visit::visit_class_prop(*this, p);
  }
};

template <class Node, class Pass>
size_t count_after(const std::string& source, Pass pass) {
  // Parsing, the pass, the counting walk and the release of the module all happen on the calling
  // thread, so inside `on_request_stack` each of them has to fit in the small stack.
  Module m = run(source, std::move(pass));
  Count<Node> count;
  kuv_visit::visit_with(m, count);
  return count.n;
}

TEST(DeepInput, NestedLoopsWithContinuesBecomeNestedWhiles) {
  // Each level has a `continue` before the nested loop, the case in which a plain `while` would
  // skip `i++`. One `for` gives one `while`, so both settings must count 300.
  const std::string source =
      repeat("for (let i = 0; i < n; i++) { if (c) continue; ", kDepth) + repeat("}", kDepth);
  on_request_stack([&] {
    EXPECT_EQ(count_after<WhileStmt>(source, kuv_transforms::For(true)), kDepth);
    EXPECT_EQ(count_after<WhileStmt>(source, kuv_transforms::For(false)), kDepth);
  });
}

TEST(DeepInput, NestedArrowsAndHandlers) {
  // None of these sources contains the node that is counted: the arrows have expression bodies,
  // and the handlers and functions declare no variable. Each node found was therefore made by the
  // pass, one per level.
  const std::string arrows = "const f = " + repeat("(x: number) => ", kDepth) + "x;";
  // Each handler takes several of the parser's nesting levels.
  constexpr size_t kHandlers = kDepth / 2;
  const std::string handlers =
      repeat("this.$watch('v', (v: string) => { ", kHandlers) + repeat("});", kHandlers);
  const std::string assigned =
      repeat("function f(a: number) { a++; ", kDepth) + repeat("}", kDepth);
  on_request_stack([&] {
    EXPECT_EQ(count_after<ReturnStmt>(arrows, kuv_transforms::ArrowFunction()), kDepth);
    EXPECT_EQ(count_after<VarDecl>(handlers, kuv_transforms::WatchCallExpr(true)), kHandlers);
    EXPECT_EQ(count_after<VarDecl>(assigned, kuv_transforms::Reassigned()), kDepth);
  });
}

TEST(DeepInput, NestedLiteralsAndClasses) {
  // Each level holds a shorthand `a` and a written-out `b`, so after the pass there are two
  // key-value properties per level, 600 in all.
  const std::string literals =
      "const o = " + repeat("{ a, b: ", kDepth) + "1" + repeat("} as T", kDepth) + ";";
  // The outermost class is a declaration and the others are class expressions in a getter's body.
  // Each has one getter and no field, so each must gain exactly one property.
  const std::string classes = repeat("class A { get v(): number { const k = ", kDepth) + "1" +
                              repeat("; return 1; } }", kDepth);
  on_request_stack([&] {
    EXPECT_EQ(count_after<KeyValueProp>(literals, kuv_transforms::Shorthand()), 2 * kDepth);
    EXPECT_EQ(count_after<ClassProp>(classes, kuv_transforms::ClassProperty()), kDepth);
    Module m = run(literals, kuv_transforms::Json("KUVJSONObject", true, true));
    const Expr* e = &init_at(m, 0);
    size_t typed = 0;
    // Follows the last property, `b`, from level to level until it reaches the innermost `1`. A
    // level that kept its assertion node would end the loop early and leave `typed` below 300.
    while (const auto* lit = std::get_if<ObjectLit>(e)) {
      if (lit->super_class && lit->super_class->view() == "T") ++typed;
      e = &*std::get<KeyValueProp>(*std::get<Box<Prop>>(lit->props.back())).value;
    }
    EXPECT_EQ(typed, kDepth);
  });
}

}  // namespace
}  // namespace kuv_transforms_test
