// Shapes of parsed classes and functions that the JSON fixtures do not make
// easy to read: modifier flags kept from the member prefix, the dialect's
// always-empty fields, names that are contextual words, and deep nesting.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

// Parses short class sources and checks the tree that comes out: flags, names, member kinds and
// decorators. The shape tests parse, assert success, take the class with only_class, then pick a
// member by its position in the source and read its fields. The references handed out lead into
// the parsed tree, so the Parsed object has to stay alive while they are used. Two tests look only
// at refusal, with very deep and with cut-off input.
const kuv_ast::Class& only_class(const Parsed& parsed) {
  const auto stmts = parsed.stmts();
  // Takes the last statement, so others may come before the class. std::get throws on another kind
  // of statement, which fails the test.
  const auto& decl = std::get<kuv_ast::Decl>(stmts.back()->base());
  return *std::get<kuv_ast::ClassDecl>(decl.base()).class_;
}

// The index counts every member in source order, static blocks and lone semicolons included. A
// wrong index makes at() throw and a wrong type makes std::get throw, so a changed tree is not
// misread.
template <class T>
const T& member(const kuv_ast::Class& cls, size_t i) {
  return std::get<T>(cls.body.at(i).base());
}

std::string key_name(const kuv_ast::PropName& key) {
  return std::string(std::get<kuv_ast::Ident>(key.base()).sym.view());
}

TEST(ClassShape, AbstractStaticKeepsStatic) {
  // Outside an abstract class the members are still built (with TS1244 recorded).
  const Parsed parsed =
      parse("class A {\n  abstract static m(): void\n  abstract static x: number\n}");
  // Holds although TS1244 is recorded: a recorded error does not fail the parse.
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  const kuv_ast::Class& cls = only_class(parsed);
  const auto& m = member<kuv_ast::ClassMethod>(cls, 0);
  EXPECT_TRUE(m.is_static);
  EXPECT_TRUE(m.is_abstract);
  EXPECT_FALSE(m.function->body.has_value());
  const auto& x = member<kuv_ast::ClassProp>(cls, 1);
  EXPECT_TRUE(x.is_static);
  EXPECT_TRUE(x.is_abstract);
}

TEST(ClassShape, DialectFieldsStayEmpty) {
  const Parsed parsed = parse("class A { x?: number; static {} ; }");
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  const kuv_ast::Class& cls = only_class(parsed);
  EXPECT_TRUE(cls.companion.empty());
  // The semicolon after the field ends that field, while the one after the static block is a
  // member of its own, of kind Empty. The count is asserted because body[1] and body[2] are read
  // unchecked below.
  ASSERT_EQ(cls.body.size(), 3u);
  const auto& x = member<kuv_ast::ClassProp>(cls, 0);
  EXPECT_TRUE(x.is_optional);
  // The question mark is kept twice, on the property and on its key identifier.
  EXPECT_TRUE(std::get<kuv_ast::Ident>(x.key.base()).optional);
  EXPECT_FALSE(x.getter.has_value());
  EXPECT_FALSE(x.setter.has_value());
  EXPECT_FALSE(x.definite);
  EXPECT_EQ(cls.body[1].kind(), kuv_ast::ClassMember::Kind::StaticBlock);
  EXPECT_EQ(cls.body[2].kind(), kuv_ast::ClassMember::Kind::Empty);
}

// Contextual words are names where no member can follow them as modifiers.
TEST(ClassShape, ContextualWordsAsNames) {
  struct Row {
    std::string_view source;
    kuv_ast::ClassMember::Kind kind;
    std::string_view name;
    bool is_static;
  };
  // What follows the word decides: '(', '=' or ':' makes it the name, while 'static x' makes it a
  // modifier. In the async row the line break ends a field called async, and x() becomes a second
  // member.
  const Row rows[] = {
      {"class A { static() {} }", kuv_ast::ClassMember::Kind::Method, "static", false},
      {"class A { static = 1 }", kuv_ast::ClassMember::Kind::ClassProp, "static", false},
      {"class A { static x = 1 }", kuv_ast::ClassMember::Kind::ClassProp, "x", true},
      {"class A { declare() {} }", kuv_ast::ClassMember::Kind::Method, "declare", false},
      {"class A { declare: number }", kuv_ast::ClassMember::Kind::ClassProp, "declare", false},
      {"class A { get = 1 }", kuv_ast::ClassMember::Kind::ClassProp, "get", false},
      {"class A { get() {} }", kuv_ast::ClassMember::Kind::Method, "get", false},
      {"class A { async\n x() {} }", kuv_ast::ClassMember::Kind::ClassProp, "async", false},
      {"class A { readonly: number }", kuv_ast::ClassMember::Kind::ClassProp, "readonly", false},
  };
  for (const Row& row : rows) {
    const Parsed parsed = parse(row.source);
    ASSERT_TRUE(parsed.ok()) << row.source << "\n" << parsed.errors();
    const kuv_ast::Class& cls = only_class(parsed);
    ASSERT_FALSE(cls.body.empty()) << row.source;
    // Asserted before the branch, since member() below throws when the kind does not match.
    ASSERT_EQ(cls.body[0].kind(), row.kind) << row.source;
    if (row.kind == kuv_ast::ClassMember::Kind::Method) {
      const auto& m = member<kuv_ast::ClassMethod>(cls, 0);
      EXPECT_EQ(key_name(m.key), row.name) << row.source;
      EXPECT_EQ(m.is_static, row.is_static) << row.source;
    } else {
      const auto& p = member<kuv_ast::ClassProp>(cls, 0);
      EXPECT_EQ(key_name(p.key), row.name) << row.source;
      EXPECT_EQ(p.is_static, row.is_static) << row.source;
    }
  }
}

TEST(ClassShape, MethodKindsAndFlags) {
  const Parsed parsed = parse(
      "class A {\n  get x(): number { return 1 }\n  set x(v: number) {}\n  async *g() {}\n  "
      "declare y: number\n}");
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  const kuv_ast::Class& cls = only_class(parsed);
  EXPECT_EQ(member<kuv_ast::ClassMethod>(cls, 0).kind, kuv_ast::MethodKind::Getter);
  EXPECT_EQ(member<kuv_ast::ClassMethod>(cls, 1).kind, kuv_ast::MethodKind::Setter);
  // Async and generator are flags of the function, not of the method that holds it.
  const auto& g = member<kuv_ast::ClassMethod>(cls, 2);
  EXPECT_TRUE(g.function->is_async);
  EXPECT_TRUE(g.function->is_generator);
  EXPECT_TRUE(member<kuv_ast::ClassProp>(cls, 3).declare);
}

// Nesting is bounded: deep input fails with a syntax error instead of
// exhausting the stack.
TEST(ClassShape, DeepNestingFails) {
  // Each unit opens inside the one before it and none is closed; 3000 copies of the function unit
  // make 45000 characters.
  for (std::string_view unit :
       {"class A { m(): void { ", "function f() { ", "(class { static { "}) {
    std::string source;
    for (int i = 0; i < 3000; ++i) source += unit;
    const Parsed parsed = parse(source);
    EXPECT_FALSE(parsed.ok()) << unit;
  }
}

Syntax ts_decorators() {
  TypeScriptFlags flags;
  flags.decorators = true;
  return Syntax::type_script(flags);
}

// Every proper prefix of a class is an unfinished class: the parse fails or
// records an error, and never crashes or hangs.
TEST(ClassShape, EveryPrefixIsRefused) {
  const std::string source =
      "@d class A<T> extends B<T> implements I { [k: string]: number; static { } #p?: number = 1; "
      "constructor(private a: number) { super() } get x(): number { return 1 } set x(v: number) {} "
      "static async *g() {} declare z: number; @e() abstract static m(): void }";
  const Parsed whole = parse(source, Mode::Module, ts_decorators());
  ASSERT_TRUE(whole.ok()) << whole.errors();
  // The shortest prefix is '@d class', 8 characters long; the longest lacks just the closing
  // brace.
  for (size_t n = source.find("class") + 5; n < source.size(); ++n) {
    const Parsed parsed =
        parse(std::string_view(source).substr(0, n), Mode::Module, ts_decorators());
    // Either sign counts, because an unclosed class body may be only a recorded error while the
    // parse still returns a tree.
    EXPECT_TRUE(!parsed.ok() || !parsed.recorded.empty()) << source.substr(0, n);
  }
}

TEST(ClassShape, DecoratorsOnClassesAndMembers) {
  const Parsed parsed =
      parse("@a.b() @(c) class A { @d m(): void {} @e x: number; @f constructor() {} }",
            Mode::Module, ts_decorators());
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  const kuv_ast::Class& cls = only_class(parsed);
  ASSERT_EQ(cls.decorators.size(), 2u);
  EXPECT_EQ(cls.decorators[0].expr->kind(), kuv_ast::Expr::Kind::Call);
  EXPECT_EQ(cls.decorators[1].expr->kind(), kuv_ast::Expr::Kind::Ident);
  // A method's decorators sit on its function, a field's on the field itself.
  EXPECT_EQ(member<kuv_ast::ClassMethod>(cls, 0).function->decorators.size(), 1u);
  EXPECT_EQ(member<kuv_ast::ClassProp>(cls, 1).decorators.size(), 1u);
  EXPECT_EQ(cls.body[2].kind(), kuv_ast::ClassMember::Kind::Constructor);

  const Parsed in_body = parse("class A { @d export x = 1 }", Mode::Module, ts_decorators());
  EXPECT_EQ(in_body.errors(), "fatal: ExportNotAllowed: `export` is not allowed here @13..19\n");
}

}  // namespace
}  // namespace kuv_parser::stmt_test
