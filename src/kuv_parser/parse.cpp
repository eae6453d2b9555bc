#include "kuv_parser/parse.hpp"

#include <utility>

#include "kuv_parser/lexer/input.hpp"
#include "kuv_parser/lexer/lexer.hpp"
#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser {

namespace {

Parser make_parser(const kuv_common::SourceFileEntry& file, Syntax syntax,
                   kuv_ast::EsVersion target, kuv_common::CommentStore* comments) {
  return Parser::new_from(Lexer(syntax, target, SourceInput(file), comments));
}

// Moves the recorded errors out, in the order recorded; what still waits in
// the module-mode queue is dropped with the parser.
void hand_over_errors(Parser& parser, std::vector<Error>& out) {
  for (Error& error : parser.input().iter().take_errors()) out.push_back(std::move(error));
}

// An interpreter line (`#!...`) is not part of the program.
void skip_shebang(Parser& parser) {
  const Token* token = parser.input().cur_token();
  if (token && token->is(TokenKind::Shebang)) parser.bump();
}

template <class Root, class Item>
PResult<Root> parse_program(Parser& parser) {
  const BytePosition start = parser.cur_pos();
  skip_shebang(parser);
  auto body = parser.parse_block_body<Item>(true, true, std::nullopt);
  if (!body) return std::unexpected(std::move(body.error()));
  // A speculative attempt that was kept may have reached the end of the input
  // first, with its comments still buffered.
  parser.input().iter().flush_comments();
  Root root;
  root.span = parser.span(start);
  root.body = std::move(*body);
  return root;
}

}  // namespace

PResult<kuv_ast::Module> parse_file_as_module(const kuv_common::SourceFileEntry& file,
                                              Syntax syntax, kuv_ast::EsVersion target,
                                              kuv_common::CommentStore* comments,
                                              std::vector<Error>& recovered_errors) {
  Parser parser = make_parser(file, syntax, target, comments);
  Context ctx = parser.ctx();
  ctx.module = true;
  ctx.can_be_module = true;
  ctx.strict = true;
  parser.set_ctx(ctx);
  auto result = parse_program<kuv_ast::Module, kuv_ast::ModuleItem>(parser);
  hand_over_errors(parser, recovered_errors);
  return result;
}

PResult<kuv_ast::Script> parse_file_as_script(const kuv_common::SourceFileEntry& file,
                                              Syntax syntax, kuv_ast::EsVersion target,
                                              kuv_common::CommentStore* comments,
                                              std::vector<Error>& recovered_errors) {
  Parser parser = make_parser(file, syntax, target, comments);
  Context ctx = parser.ctx();
  ctx.module = false;
  parser.set_ctx(ctx);
  auto result = parse_program<kuv_ast::Script, kuv_ast::Stmt>(parser);
  hand_over_errors(parser, recovered_errors);
  return result;
}

PResult<kuv_ast::Box<kuv_ast::Expr>> parse_file_as_expr(const kuv_common::SourceFileEntry& file,
                                                        Syntax syntax, kuv_ast::EsVersion target,
                                                        kuv_common::CommentStore* comments,
                                                        std::vector<Error>& recovered_errors) {
  Parser parser = make_parser(file, syntax, target, comments);
  // Set in the stored context directly: no queued error is released.
  Context ctx = parser.ctx();
  ctx.can_be_module = true;
  parser.set_ctx(ctx);
  auto result = parser.parse_expr();
  if (result) parser.report_cover_inits(0);
  parser.input().iter().flush_comments();
  hand_over_errors(parser, recovered_errors);
  return result;
}

}  // namespace kuv_parser
