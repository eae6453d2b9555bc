// Swift pass checks on what the printed text cannot show: the spans, hygiene
// contexts and marks the made nodes carry, and the node kinds the printer
// writes alike (identifiers that print like strings).
#include <gtest/gtest.h>

#include "kuv_transforms/component_case.hpp"
#include "pass_util.hpp"

namespace kuv_swift_transforms::test {
namespace {

using kuv_common::SourceSpan;

// The arguments are copied into the pass's constructor; `Objc` takes its prefix this way, while
// the other passes used here take none. A parse failure is recorded without stopping the test, and
// the pass is then skipped, so the returned module is the rewritten one only when parsing
// succeeded.
template <class Pass, class... Args>
Parsed run(std::string_view source, Args... args) {
  Parsed parsed = parse_source(source);
  EXPECT_TRUE(parsed.module) << source;
  if (parsed.module) {
    Pass pass(args...);
    pass.visit_mut_module(*parsed.module);
  }
  return parsed;
}

// Indexes the module body as it stands when called, so an index can name a different item after a
// pass has added one. An index past the end, or an item that is an import or export declaration,
// throws instead of yielding some other node.
const kuv_ast::Stmt& stmt(const Parsed& p, size_t i) {
  return std::get<kuv_ast::Stmt>(p.module->body.at(i));
}

const kuv_ast::Expr& expr(const Parsed& p, size_t i) {
  return *std::get<kuv_ast::ExprStmt>(stmt(p, i)).expr;
}

// Reads the first declarator alone. The two stars open the optional initializer and then the box
// around the expression, so the declarator must have an initializer.
const kuv_ast::Expr& init(const Parsed& p, size_t i) {
  const auto& var = std::get<kuv_ast::Box<kuv_ast::VarDecl>>(std::get<kuv_ast::Decl>(stmt(p, i)));
  return **var->decls.at(0).init;
}

// A default-constructed span marks a node that has no place in the source, which is how these
// tests tell made nodes from kept ones.
bool is_empty(SourceSpan span) { return span == SourceSpan{}; }

TEST(RegExp, ConstructionKeepsTheLiteralsPositionAndTheCalleeHasNone) {
  // The C++ escape leaves `x = /a\/b/;` as the parsed source, a pattern with an escaped slash and
  // no flags.
  const Parsed p = run<RegExp>("x = /a\\/b/;");
  const auto& assign = std::get<kuv_ast::AssignExpr>(expr(p, 0));
  const auto& construct = std::get<kuv_ast::NewExpr>(*assign.right);
  EXPECT_FALSE(is_empty(construct.span));
  const auto& callee = std::get<kuv_ast::Ident>(*construct.callee);
  EXPECT_EQ(callee.sym.view(), "KUVRegExp");
  EXPECT_TRUE(is_empty(callee.span));
  // Both checks stop the test on failure, because the loop below opens the optional list and
  // indexes two entries.
  ASSERT_TRUE(construct.args);
  ASSERT_EQ(construct.args->size(), 2u);
  // The pattern keeps its backslash, and absent flags still give a second argument, the empty
  // string.
  const std::vector<std::string_view> want = {"a\\/b", ""};
  for (size_t i = 0; i < 2; ++i) {
    const kuv_ast::ExprOrSpread& a = (*construct.args)[i];
    EXPECT_FALSE(a.spread);
    const auto& str = std::get<kuv_ast::Str>(std::get<kuv_ast::Lit>(*a.expr));
    EXPECT_EQ(str.value.view(), want[i]);
    EXPECT_FALSE(str.raw);
    EXPECT_TRUE(is_empty(str.span));
  }
  EXPECT_FALSE(construct.type_args);
}

TEST(Date, MemberCalleeCarriesTheReplacedCalleesSpan) {
  const Parsed p = run<Date>("x = new Date(1);");
  const auto& construct =
      std::get<kuv_ast::NewExpr>(*std::get<kuv_ast::AssignExpr>(expr(p, 0)).right);
  // The callee was the plain identifier `Date` and must now be the member `Date.init`; an
  // unchanged callee would throw here.
  const auto& member = std::get<kuv_ast::MemberExpr>(*construct.callee);
  const auto& object = std::get<kuv_ast::Ident>(*member.obj);
  const auto& prop = std::get<kuv_ast::Ident>(member.prop);
  EXPECT_EQ(object.sym.view(), "Date");
  EXPECT_EQ(prop.sym.view(), "init");
  EXPECT_FALSE(is_empty(member.span));
  EXPECT_EQ(object.span, member.span);
  EXPECT_EQ(prop.span, member.span);
  // The callee covered the four letters of `Date`.
  EXPECT_EQ(member.span.hi.value - member.span.lo.value, 4u);
}

// Renaming replaces the text alone: span, context and optional mark stay.
TEST(Renames, KeepSpanContextAndOptionalMark) {
  // `NSError` becomes `Error` while `Error` becomes `KUVError`, so both are passed side by side:
  // if the first result were renamed again, the fourth argument would come out as `KUVError`.
  Parsed p = parse_source("f(Boolean, Number, Error, NSError, Set, RegExp);");
  ASSERT_TRUE(p.module);
  auto& call = std::get<kuv_ast::CallExpr>(
      *std::get<kuv_ast::ExprStmt>(std::get<kuv_ast::Stmt>(p.module->body[0])).expr);
  std::vector<SourceSpan> spans;
  for (size_t i = 0; i < call.args.size(); ++i) {
    auto& id = std::get<kuv_ast::Ident>(*call.args[i].expr);
    // The contexts run from 7 to 12, one per argument, so a context that is reset or taken from a
    // neighbour differs from the saved one.
    id.span.ctxt = kuv_common::HygieneContext(static_cast<uint32_t>(7 + i));
    id.optional = true;
    spans.push_back(id.span);
  }
  // All five passes run over the same tree, so each must also leave the earlier results alone: the
  // `Error` made from `NSError` has to survive `Set` and `RegExp`.
  Boolean().visit_mut_module(*p.module);
  Number().visit_mut_module(*p.module);
  Error().visit_mut_module(*p.module);
  Set().visit_mut_module(*p.module);
  RegExp().visit_mut_module(*p.module);
  const std::vector<std::string_view> want = {"Bool",  "NSNumber", "KUVError",
                                              "Error", "KUVSet",   "KUVRegExp"};
  for (size_t i = 0; i < call.args.size(); ++i) {
    const auto& id = std::get<kuv_ast::Ident>(*call.args[i].expr);
    EXPECT_EQ(id.sym.view(), want[i]);
    EXPECT_EQ(id.span, spans[i]) << want[i];
    EXPECT_TRUE(id.optional) << want[i];
  }
}

// The attribute's arguments are identifiers, so that the printer writes
// their texts as they are.
TEST(AsyncAvailable, ArgumentsAreIdentifiersWithoutPositions) {
  const Parsed p = run<AsyncAvailable>("async function f(): Promise<void> {}");
  const auto& fn = std::get<kuv_ast::FnDecl>(std::get<kuv_ast::Decl>(stmt(p, 0)));
  ASSERT_EQ(fn.function->decorators.size(), 1u);
  const kuv_ast::Decorator& d = fn.function->decorators[0];
  EXPECT_TRUE(is_empty(d.span));
  const auto& call = std::get<kuv_ast::CallExpr>(*d.expr);
  EXPECT_TRUE(is_empty(call.span));
  EXPECT_FALSE(call.type_args);
  const auto& callee =
      std::get<kuv_ast::Ident>(**std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee));
  EXPECT_EQ(callee.sym.view(), "available");
  ASSERT_EQ(call.args.size(), 2u);
  const std::vector<std::string_view> want = {"iOS 13.0.0", "*"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(call.args[i].spread);
    // Looked up by pointer so that a string literal in this place fails with the expected text in
    // the message instead of throwing.
    const auto* id = std::get_if<kuv_ast::Ident>(&*call.args[i].expr);
    ASSERT_NE(id, nullptr) << want[i];
    EXPECT_EQ(id->sym.view(), want[i]);
    EXPECT_TRUE(is_empty(id->span));
  }
}

// Reads, for every function of a tree, whether it is async and whether its
// last decorator is the availability attribute.
struct FunctionMarks : kuv_visit::Visit<FunctionMarks> {
  std::vector<std::pair<bool, bool>> seen;
  void visit_function(const kuv_ast::Function& f) {
    bool marked = false;
    if (!f.decorators.empty()) {
      // Only the last decorator is examined, so an attribute followed by another decorator would
      // count as unmarked.
      const auto* call = std::get_if<kuv_ast::CallExpr>(&*f.decorators.back().expr);
      const auto* callee =
          call != nullptr ? std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call->callee) : nullptr;
      marked = callee != nullptr && std::get<kuv_ast::Ident>(**callee).sym.view() == "available";
    }
    // Recorded before descending, so an enclosing function comes before the functions nested in it
    // and the list follows source order.
    seen.emplace_back(f.is_async, marked);
    kuv_visit::visit_function(*this, f);
  }
};

TEST(AsyncAvailable, MarksEveryKindOfAsyncFunctionOnce) {
  const Parsed p = run<AsyncAvailable>(
      "async function a(): Promise<void> { const n = async function (): Promise<void> {}; }\n"
      "const b = async function (): Promise<void> {};\n"
      "class C {\n"
      "  async m(): Promise<void> {}\n"
      "  async #p(): Promise<void> {}\n"
      "  static async s(): Promise<void> {}\n"
      "}\n"
      "const o = { async m(): Promise<void> {} };\n"
      "const arrow = async () => {};\n"
      "function sync(): void {}\n");
  FunctionMarks marks;
  kuv_visit::visit_with(*p.module, marks);
  // The eight are `a`, the nested `n`, `b`, the methods `m`, `#p` and `s`, the object's `m`, and
  // `sync`. The async arrow is a different node kind and adds no entry.
  ASSERT_EQ(marks.seen.size(), 8u);
  for (size_t i = 0; i < marks.seen.size(); ++i) {
    // Equality checks both directions: an async function must carry the attribute and a plain one
    // must not.
    EXPECT_EQ(marks.seen[i].first, marks.seen[i].second) << "function " << i;
  }
  // `sync` stands last in the source, which makes it the last entry and proves that the comparison
  // above also met a function that is not async.
  EXPECT_FALSE(marks.seen.back().first);
}

TEST(Shorthand, KeyAndValueCarryTheShorthandsSpanButNotItsMark) {
  Parsed p = parse_source("x = { a };");
  ASSERT_TRUE(p.module);
  auto& obj = std::get<kuv_ast::ObjectLit>(
      *std::get<kuv_ast::AssignExpr>(
           *std::get<kuv_ast::ExprStmt>(std::get<kuv_ast::Stmt>(p.module->body[0])).expr)
           .right);
  // The reference is to the property inside its box and is read again after the pass, so the test
  // relies on the pass changing the property in place from an identifier to a key and value.
  auto& prop = *std::get<kuv_ast::Box<kuv_ast::Prop>>(obj.props[0]);
  // The mark is set by hand so that its absence from the key and the value afterwards means
  // something.
  std::get<kuv_ast::Ident>(prop).optional = true;
  const SourceSpan span = std::get<kuv_ast::Ident>(prop).span;
  Shorthand().visit_mut_module(*p.module);
  const auto& kv = std::get<kuv_ast::KeyValueProp>(prop);
  const auto& key = std::get<kuv_ast::Ident>(kv.key);
  const auto& value = std::get<kuv_ast::Ident>(*kv.value);
  EXPECT_EQ(key.span, span);
  EXPECT_EQ(value.span, span);
  EXPECT_FALSE(key.optional);
  EXPECT_FALSE(value.optional);
}

TEST(FunctionDecl, NameKeepsTheDeclaratorsSpan) {
  Parsed p = parse_source("const f = () => {};");
  ASSERT_TRUE(p.module);
  const auto& var = std::get<kuv_ast::Box<kuv_ast::VarDecl>>(std::get<kuv_ast::Decl>(stmt(p, 0)));
  // Both spans are copied out by value, because the pass replaces the variable declaration and
  // `var` must not be read after it.
  const SourceSpan name_span = std::get<kuv_ast::BindingIdent>(var->decls[0].name).id.span;
  const SourceSpan arrow_span = kuv_ast::get_node<kuv_ast::ArrowExpr>(init(p, 0)).span;
  FunctionDecl().visit_mut_module(*p.module);
  const auto& fn = std::get<kuv_ast::FnDecl>(std::get<kuv_ast::Decl>(stmt(p, 0)));
  // The two positions have different origins: the name's comes from `f` in the declarator, the
  // function's from the whole arrow expression.
  EXPECT_EQ(fn.ident.span, name_span);
  EXPECT_FALSE(fn.declare);
  EXPECT_EQ(fn.function->span, arrow_span);
}

TEST(ImportAs, AliasCopiesBothIdentifiers) {
  Parsed p = parse_source("import { a as b } from \"m\";");
  ASSERT_TRUE(p.module);
  auto& import = std::get<kuv_ast::ImportDecl>(std::get<kuv_ast::ModuleDecl>(p.module->body[0]));
  auto& named = std::get<kuv_ast::ImportNamedSpecifier>(import.specifiers[0]);
  named.local.span.ctxt = kuv_common::HygieneContext(3);
  // Both identifiers are copied before the pass runs, since it adds an item to the module body
  // that holds them.
  const kuv_ast::Ident local = named.local;
  const kuv_ast::Ident imported = std::get<kuv_ast::Ident>(*named.imported);
  ImportAs().visit_mut_module(*p.module);
  // The import stays at index 0 and the alias, in effect `type b = a`, follows it at index 1.
  ASSERT_EQ(p.module->body.size(), 2u);
  const auto& alias =
      *std::get<kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>(std::get<kuv_ast::Decl>(stmt(p, 1)));
  EXPECT_TRUE(is_empty(alias.span));
  EXPECT_EQ(alias.id, local);
  EXPECT_EQ(alias.id.span, local.span);
  const auto& ref = std::get<kuv_ast::TsTypeRef>(*alias.type_ann);
  EXPECT_TRUE(is_empty(ref.span));
  EXPECT_EQ(std::get<kuv_ast::Ident>(ref.type_name).span, imported.span);
  EXPECT_FALSE(ref.type_params);
}

// Wrapper arguments point at the parameters they pass on.
TEST(Objc, WrapperCallArgumentsCarryTheParametersSpans) {
  // The second parameter has the function's own name. In the wrapper it would hide the function
  // being called, so there it becomes `f$1`, in the parameter list and in the call alike.
  const Parsed p = run<Objc>("function f(a: number, f: string): void {}", std::string("P"));
  ASSERT_EQ(p.module->body.size(), 2u);
  const auto& fn = std::get<kuv_ast::FnDecl>(std::get<kuv_ast::Decl>(stmt(p, 0)));
  const auto& cls = std::get<kuv_ast::ClassDecl>(std::get<kuv_ast::Decl>(stmt(p, 1)));
  const auto& method = std::get<kuv_ast::ClassMethod>(cls.class_->body.at(0));
  // The wrapper returns the call's result even though the function is declared `void`.
  const auto& ret = std::get<kuv_ast::ReturnStmt>(method.function->body->stmts.at(0));
  const auto& call = std::get<kuv_ast::CallExpr>(**ret.arg);
  const auto& callee =
      std::get<kuv_ast::Ident>(**std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee));
  EXPECT_EQ(callee.span, fn.ident.span);
  ASSERT_EQ(call.args.size(), 2u);
  const std::vector<std::string_view> want = {"a", "f$1"};
  for (size_t i = 0; i < 2; ++i) {
    const auto& param = std::get<kuv_ast::BindingIdent>(fn.function->params[i].pat);
    const auto& a = std::get<kuv_ast::Ident>(*call.args[i].expr);
    EXPECT_EQ(a.sym.view(), want[i]);
    EXPECT_EQ(a.span, param.id.span);
    EXPECT_EQ(std::get<kuv_ast::BindingIdent>(method.function->params[i].pat).id.sym.view(),
              want[i]);
  }
  // The original function keeps its parameter names.
  EXPECT_EQ(std::get<kuv_ast::BindingIdent>(fn.function->params[1].pat).id.sym.view(), "f");
}

TEST(ObjcName, FirstCharacterTakesTheFullUpperCaseMapping) {
  struct Row {
    std::string_view in;
    std::string_view out;
  };
  // One character can become several: `ß` gives `SS` and `ﬀ` gives `FF`. `ǆ` takes its upper case
  // form, not its title case one, and `𐐨` lies outside the basic plane, so a mapping on 16-bit
  // units would miss it. Characters without case and the empty string pass through unchanged.
  const std::vector<Row> rows = {
      {"foo", "Foo"}, {"Foo", "Foo"},  {"éclair", "Éclair"}, {"ßa", "SSa"},
      {"ǆx", "Ǆx"},   {"ŉb", "ʼNb"},   {"1a", "1a"},         {"", ""},
      {"_x", "_x"},   {"ﬀoo", "FFoo"}, {"𐐨x", "𐐀x"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(kuv_transforms::component::upper_case_first(row.in), row.out) << row.in;
  }
}

}  // namespace
}  // namespace kuv_swift_transforms::test
