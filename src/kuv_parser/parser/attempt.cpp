// Speculative attempts: run a piece of grammar on a copy of the parser and
// keep the copy only when the attempt succeeds.
//
// The copy records its errors into lists of its own and delivers no comments;
// a kept attempt hands its errors to the parser's lists and its buffered
// comments travel with the copy that replaces the parser, so they are
// delivered once, by whichever parser reaches the end of the input for good.
// An abandoned attempt leaves no trace: no errors, no comments, no writes to
// the shared trailing-comma table.
#include <memory>
#include <utility>

#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser::parser {

Speculation::Speculation(Parser& parent)
    : parent_(parent),
      copy_(std::make_unique<Parser>(parent.clone())),
      parent_errors_(parent.input().iter().recorded_errors_handle()),
      parent_ctx_(parent.ctx()),
      trailing_commas_mark_(parent.state().trailing_commas.open_attempt()) {
  Lexer& lexer = copy_->input().iter();
  lexer.set_recorded_errors(std::make_shared<RecordedErrors>());
  lexer.set_comment_delivery(false);
  copy_->speculative_ = true;
}

Speculation::~Speculation() {
  if (!committed_) parent_.state().trailing_commas.close_attempt(trailing_commas_mark_, false);
}

void Speculation::commit() {
  parent_.state().trailing_commas.close_attempt(trailing_commas_mark_, true);
  committed_ = true;

  Lexer& lexer = copy_->input().iter();
  std::shared_ptr<RecordedErrors> own = lexer.recorded_errors_handle();
  lexer.set_recorded_errors(parent_errors_);
  copy_->speculative_ = parent_.speculative_;
  lexer.set_comment_delivery(!parent_.speculative_);
  for (Error& error : own->take()) parent_errors_->add(std::move(error));
  for (const Error& error : own->module_errors()) parent_errors_->add_module_mode(error, false);

  parent_ = std::move(*copy_);
  copy_.reset();

  // The attempt's context stays, except `ignore_errors`, which goes back to
  // what it was. Installing it also releases the queue in module code.
  Context ctx = parent_.ctx();
  ctx.ignore_errors = parent_ctx_.ignore_errors;
  parent_.set_ctx(ctx);
}

}  // namespace kuv_parser::parser
