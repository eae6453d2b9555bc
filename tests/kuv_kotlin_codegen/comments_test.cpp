// Tests of the Kotlin printer's comments: each written once, at its place,
// and none without a comment store.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

TEST(CommentsPrint, WithoutAStoreNoneIsWritten) {
  const std::string_view source = "/* a */ debugger; // b\n{\n  // c\n}\n// d\n";
  PrintOptions without;
  without.comments = false;
  EXPECT_EQ(print_source(source, without).kt, "debugger;\n{}");
  // The last comment trails the module, after a blank.
  EXPECT_EQ(print_source(source).kt, "/* a */ debugger; // b\n{\n// c\n}\n // d\n");
}

TEST(CommentsPrint, EachIsWrittenOnce) {
  // The module item, the declaration and the import all ask for this position.
  EXPECT_EQ(print_source("/* c */ import \"p.q\";\n").kt, "/* c */ import p.q;\n");
  EXPECT_EQ(print_source("// c\nimport \"p.q\"; // t\n").kt, "// c\nimport p.q; // t\n");
}

// Kotlin nests block comments: a "/*" printed inside one would leave a level
// open, and the next "*/" of the output, in a string, would close it.
TEST(CommentsPrint, NoCommentOpensANestedLevel) {
  EXPECT_EQ(print_source("/* /* */ a;\nf(\"*/ fun g() {}\");\n").kt,
            "/* / * */ a;\nf(\"*/ fun g() {}\");\n");
  EXPECT_EQ(print_source("/* a /*/ b;\n").kt, "/* a / */ b;\n");
  EXPECT_EQ(print_source("class A {\n  /** /* */\n  m() {}\n}\n").kt,
            "open class A {\n    /** / * */ open fun m() {}\n}\n");
  // A line comment holds no marker that counts.
  EXPECT_EQ(print_source("// /* x\na;\n").kt, "// /* x\na;\n");
}

TEST(CommentsPrint, ReturnValueAfterACommentThatEndsTheLine) {
  struct Row {
    kuv_common::CommentKind kind;
    std::string_view text;
    std::string_view printed;
  };
  const std::vector<Row> rows = {
      {kuv_common::CommentKind::Line, " why", "return(// why\na);\n"},
      {kuv_common::CommentKind::Block, " two\n lines ", "return(/* two\n lines */ a);\n"},
      {kuv_common::CommentKind::Block, " c ", "return /* c */ a;\n"},
  };
  const kuv_common::BytePosition at(10);
  const kuv_ast::Stmt ret = kuv_ast::ReturnStmt{
      .span = SourceSpan(kuv_common::BytePosition(3), kuv_common::BytePosition(12)),
      .arg = kuv_ast::Box<kuv_ast::Expr>(
          kuv_ast::Ident{.span = SourceSpan(at, at + 1), .sym = kuv_common::InternedStr("a")})};
  for (const Row& row : rows) {
    auto store = std::make_shared<kuv_common::CommentStore>();
    store->add_leading(at, kuv_common::SourceComment{.kind = row.kind,
                                                     .span = SourceSpan(at - 6, at - 1),
                                                     .text = kuv_common::SharedStr(row.text)});
    const Printed p = print_with([&](Emitter& e) { return e.emit_stmt(ret); }, store);
    EXPECT_EQ(p.kt, row.printed);
  }
}

// Parses one expression, filing its comments in `store`.
kuv_ast::Box<kuv_ast::Expr> parse_expr(std::string_view text, kuv_common::CommentStore& store) {
  const kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                         kuv_common::BytePosition(1));
  std::vector<kuv_parser::Error> recovered;
  auto expr = kuv_parser::parse_file_as_expr(file, kuv_parser::Syntax::type_script(),
                                             kuv_ast::EsVersion::latest(), &store, recovered);
  EXPECT_TRUE(expr.has_value() && recovered.empty()) << text;
  return expr ? std::move(*expr) : kuv_ast::Box<kuv_ast::Expr>();
}

TEST(HasLeadingComment, OnlyCommentsThatEndTheLineAtTheFront) {
  struct Row {
    std::string_view source;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"a", false},
      {"// c\na", true},
      {"/* c */ a", false},
      {"/* c\n */ a", true},
      {"/* c\u2028 */ a", true},
      {"// c\na + b", true},
      {"a + /* c\n */ b", false},
      {"// c\na.b.c", true},
      {"// c\na ? b : c", true},
      {"// c\na, b", true},
      {"// c\nf(x)", true},
      {"f(/* c\n */ x)", false},
      {"// c\na = b", true},
      {"// c\n[a] = b", true},
      {"a = /* c\n */ b", false},
      {"// c\nnew A()", true},
      {"new /* c\n */ A()", false},
      {"(/* c\n */ a)", false},
  };
  for (const Row& row : rows) {
    auto store = std::make_shared<kuv_common::CommentStore>();
    const auto expr = parse_expr(row.source, *store);
    bool answer = false;
    print_with(
        [&](Emitter& e) {
          answer = e.has_leading_comment(*expr);
          return Res{};
        },
        store);
    EXPECT_EQ(answer, row.expected) << row.source;
  }
  // Without a store the answer is no.
  auto store = std::make_shared<kuv_common::CommentStore>();
  const auto expr = parse_expr("// c\na", *store);
  bool answer = true;
  print_with([&](Emitter& e) {
    answer = e.has_leading_comment(*expr);
    return Res{};
  });
  EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
