// Lexer state: the token-context stack and the expression-allowed flag after
// a run of tokens, the recording of errors by context, and lexer copies.
#include <gtest/gtest.h>

#include <string>

#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace {

std::string context_names(const TokenContexts& contexts) {
  static const char* const kNames[] = {"BraceStmt",     "BraceExpr",     "TplQuasi", "ParenStmt",
                                       "ParenExpr",     "Tpl",           "FnExpr",   "ClassExpr",
                                       "JSXOpeningTag", "JSXClosingTag", "JSXExpr"};
  std::string out;
  for (const auto& c : contexts.entries()) {
    if (!out.empty()) out += " ";
    out += kNames[c.kind];
    if (c.kind == TokenContext::ParenStmt && c.is_for_loop) out += "(for)";
  }
  return out;
}

struct StateCase {
  const char* name;
  std::string input;
  std::string contexts;
  bool expr_allowed;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class StateAfterTokens : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateAfterTokens, ContextsAndExprAllowed) {
  const StateCase& c = GetParam();
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(c.input, BytePosition(0)), nullptr);
  for (int i = 0; i < 1000 && lx.next(); ++i) {
  }
  EXPECT_EQ(context_names(lx.token_context()), c.contexts) << c.input;
  EXPECT_EQ(lx.state.expr_allowed, c.expr_allowed) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    State, StateAfterTokens,
    ::testing::Values(
        StateCase{"initial", "", "BraceStmt", true},
        StateCase{"if_paren_open", "if (", "BraceStmt ParenStmt", true},
        StateCase{"if_block", "if (x) {", "BraceStmt BraceStmt", true},
        StateCase{"call_close", "f(x)", "BraceStmt", false},
        StateCase{"for_of_after_ident", "for (a of", "BraceStmt ParenStmt(for)", true},
        // `const` does not precede an expression, so the rule for `of` in a loop
        // head gives true here as after an identifier.
        StateCase{"for_of_after_const", "for (const of", "BraceStmt ParenStmt(for)", true},
        StateCase{"for_of_after_in", "for (a in of", "BraceStmt ParenStmt(for)", false},
        StateCase{"return_brace_same_line", "return {", "BraceStmt BraceExpr", true},
        StateCase{"return_brace_next_line", "return\n{", "BraceStmt BraceStmt", true},
        StateCase{"arrow_body", "x => {", "BraceStmt BraceStmt", true},
        StateCase{"paren_object", "({", "BraceStmt ParenExpr BraceExpr", true},
        StateCase{"assign_object", "x = {", "BraceStmt BraceExpr", true},
        StateCase{"labelled_block", "{ a: {", "BraceStmt BraceStmt BraceStmt", true},
        StateCase{"property_value_object", "x = { a: {", "BraceStmt BraceExpr BraceExpr", true},
        StateCase{"function_expression_body", "x = function () {", "BraceStmt FnExpr BraceStmt",
                  true},
        StateCase{"function_expression_end", "x = function () {}", "BraceStmt", false},
        StateCase{"function_declaration", "function f() {", "BraceStmt BraceStmt", true},
        StateCase{"class_expression", "x = class {", "BraceStmt ClassExpr BraceStmt", true},
        StateCase{"keyword_property_name", "x = { function: 1", "BraceStmt BraceExpr", false},
        StateCase{"class_property_name", "x = { class:", "BraceStmt BraceExpr", true},
        StateCase{"member_keyword", "a.function", "BraceStmt", false},
        StateCase{"template_substitution", "`a${b", "BraceStmt Tpl TplQuasi", false},
        StateCase{"template_after_substitution", "`a${b}", "BraceStmt Tpl", false},
        StateCase{"template_closed", "`a${b}`", "BraceStmt", false},
        StateCase{"let_after_line_break", "y;\nlet x", "BraceStmt", true},
        StateCase{"let_same_line", "y; let x", "BraceStmt", false},
        StateCase{"let_first_tokens", "let x", "BraceStmt", true},
        StateCase{"postfix_keeps_flag", "a ++", "BraceStmt", false},
        StateCase{"prefix_keeps_flag", "x = ++", "BraceStmt", true},
        StateCase{"unbalanced_close", ") }", "BraceStmt", true},
        StateCase{"generic_class_body", "class C<T> {", "BraceStmt BraceStmt", true},
        StateCase{"literal_then_slash", "1 /", "BraceStmt", true},
        StateCase{"literal", "'s'", "BraceStmt", false}),
    [](const auto& info) { return std::string(info.param.name); });

Lexer make(std::string_view src, Context ctx = {}, Syntax syntax = Syntax::type_script()) {
  Lexer lx(syntax, kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)), nullptr);
  lx.set_ctx(ctx);
  return lx;
}

TEST(LexerErrors, IgnoreErrorsDropsRecoverableErrors) {
  Context ctx;
  ctx.ignore_errors = true;
  Lexer lx = make("'abc", ctx);
  ASSERT_TRUE(lx.next());
  EXPECT_TRUE(lx.take_errors().empty());
}

TEST(LexerErrors, SkipRecoverableErrorsDoesNotSilenceTheLexer) {
  Lexer lx = make("'abc", {}, Syntax::type_script({.skip_recoverable_errors = true}));
  ASSERT_TRUE(lx.next());
  auto errors = lx.take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind().kind(), SyntaxError::UnterminatedStrLit);
}

TEST(LexerErrors, StrictModeErrorWaitsForModuleCode) {
  Lexer lx = make("'\\1'");
  ASSERT_TRUE(lx.next());
  EXPECT_TRUE(lx.recorded_errors().errors().empty());
  ASSERT_EQ(lx.recorded_errors().module_errors().size(), 1u);
  Context module;
  module.module = true;
  lx.set_ctx(module);
  EXPECT_TRUE(lx.recorded_errors().module_errors().empty());
  auto errors = lx.take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind().kind(), SyntaxError::LegacyOctal);
  EXPECT_EQ(errors[0].span(), SourceSpan(BytePosition(1), BytePosition(3)));
  EXPECT_TRUE(lx.take_errors().empty());
}

TEST(LexerErrors, StrictCodeRecordsAtOnceEvenIgnoringNothingElse) {
  Context ctx;
  ctx.strict = true;
  Lexer lx = make("'\\01'", ctx);
  ASSERT_TRUE(lx.next());
  EXPECT_EQ(lx.recorded_errors().errors().size(), 1u);
  EXPECT_TRUE(lx.recorded_errors().module_errors().empty());
}

TEST(LexerCopy, CopySharesErrorsButNotPosition) {
  Lexer lx = make("a 'b\nc d");
  ASSERT_TRUE(lx.next());  // a
  Lexer copy = lx;
  auto s = copy.next();  // the unterminated string records an error
  ASSERT_TRUE(s);
  EXPECT_EQ(s->token.kind(), TokenKind::Str);
  EXPECT_EQ(lx.recorded_errors().errors().size(), 1u);
  // The original is still after `a` and reads the same tokens.
  auto again = lx.next();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->token, s->token);
  EXPECT_EQ(again->span, s->span);
}

TEST(LexerCopy, CopyHasItsOwnContextStack) {
  Lexer lx = make("f(");
  Lexer copy = lx;
  while (copy.next()) {
  }
  EXPECT_EQ(context_names(copy.token_context()), "BraceStmt ParenExpr");
  EXPECT_EQ(context_names(lx.token_context()), "BraceStmt");
}

TEST(LexerInterning, EqualTextsShareOneString) {
  Lexer lx = make("'x' 'x' foo foo");
  auto a = lx.next(), b = lx.next(), c = lx.next(), d = lx.next();
  ASSERT_TRUE(a && b && c && d);
  const auto* sa = a->token.get_if<tok::Str>();
  const auto* sb = b->token.get_if<tok::Str>();
  ASSERT_TRUE(sa && sb);
  EXPECT_EQ(sa->raw.data(), sb->raw.data());  // one SharedStr for both raw texts
  EXPECT_EQ(sa->value, sb->value);
  EXPECT_EQ(c->token.word()->cow().data(), d->token.word()->cow().data());
}

}  // namespace
}  // namespace kuv_parser::test
