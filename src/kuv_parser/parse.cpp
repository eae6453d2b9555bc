#include "kuv_parser/parse.hpp"

#include <algorithm>
#include <string_view>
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
PResult<Root> parse_program(Parser& parser, const ModuleJoin* join = nullptr) {
  const BytePosition start = parser.cur_pos();
  skip_shebang(parser);
  auto body = parser.parse_block_body<Item>(true, true, std::nullopt);
  if (!body) return std::unexpected(std::move(body.error()));
  // A speculative attempt that was kept may have reached the end of the input
  // first, with its comments still buffered.
  parser.input().iter().flush_comments();
  Root root;
  // Joined, the last token read is the other part's.
  root.span = join != nullptr && join->joined ? SourceSpan(start, join->end) : parser.span(start);
  root.body = std::move(*body);
  return root;
}

void set_module_context(Parser& parser) {
  Context ctx = parser.ctx();
  ctx.module = true;
  ctx.can_be_module = true;
  ctx.strict = true;
  parser.set_ctx(ctx);
}

}  // namespace

PResult<kuv_ast::Module> parse_file_as_module(const kuv_common::SourceFileEntry& file,
                                              Syntax syntax, kuv_ast::EsVersion target,
                                              kuv_common::CommentStore* comments,
                                              std::vector<Error>& recovered_errors) {
  Parser parser = make_parser(file, syntax, target, comments);
  set_module_context(parser);
  auto result = parse_program<kuv_ast::Module, kuv_ast::ModuleItem>(parser);
  hand_over_errors(parser, recovered_errors);
  return result;
}

std::optional<size_t> find_module_split(std::string_view text, size_t from, size_t until) {
  static constexpr std::string_view kHeads[] = {
      "export ", "function ", "class ",  "const ",     "let ",  "import ", "interface ",
      "type ",   "enum ",     "async ",  "abstract ",  "declare ", "var ",
  };
  until = std::min(until, text.size());
  size_t at = from;
  while (at < until) {
    const size_t newline = text.find('\n', at == 0 ? 0 : at - 1);
    if (newline == std::string_view::npos || newline + 1 >= until) return std::nullopt;
    const std::string_view line = text.substr(newline + 1);
    for (std::string_view head : kHeads) {
      if (line.starts_with(head)) return newline + 1;
    }
    at = newline + 2;
  }
  return std::nullopt;
}

PResult<kuv_ast::Module> parse_file_as_module_joined(const kuv_common::SourceFileEntry& file,
                                                     Syntax syntax, kuv_ast::EsVersion target,
                                                     std::vector<Error>& recovered_errors,
                                                     ModuleJoin& join) {
  join.joined = false;
  Parser parser = make_parser(file, syntax, target, nullptr);
  set_module_context(parser);
  parser.set_module_join(&join);
  auto result = parse_program<kuv_ast::Module, kuv_ast::ModuleItem>(parser, &join);
  hand_over_errors(parser, recovered_errors);
  return result;
}

std::optional<ModuleTail> parse_module_tail(const kuv_common::SourceFileEntry& file, Syntax syntax,
                                            kuv_ast::EsVersion target, BytePosition at) {
  const std::string_view text = file.text();
  if (at < file.start_pos() || at.value - file.start_pos().value >= text.size()) {
    return std::nullopt;
  }
  const size_t offset = at.value - file.start_pos().value;
  Parser parser = Parser::new_from(
      Lexer(syntax, target, SourceInput(text.substr(offset), at), nullptr));
  set_module_context(parser);
  if (parser.cur_pos() != at) return std::nullopt;
  auto body = parser.parse_block_body<kuv_ast::ModuleItem>(false, true, std::nullopt);
  std::vector<Error> errors;
  hand_over_errors(parser, errors);
  if (!body || !errors.empty()) return std::nullopt;
  return ModuleTail{std::move(*body), parser.input().last_pos()};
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
