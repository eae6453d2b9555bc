// Speculative attempts: run a piece of grammar on the parser itself from a
// checkpoint, and go back to the checkpoint unless the attempt succeeds.
//
// The checkpoint holds what an attempt can change and a copy does not share:
// the token buffer (with the lexer and its comment lists), the per-function
// state, the nesting depth and the lengths of the error lists. While the
// attempt runs no comments are delivered. A kept attempt keeps its errors,
// after the parser's earlier ones, and its buffered comments, which are
// delivered once, by whatever reaches the end of the input for good. An
// abandoned attempt leaves no trace: no errors, no comments, no writes to the
// shared trailing-comma table.
#include <memory>
#include <utility>

#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser::parser {

Speculation::Speculation(Parser& parser)
    : parser_(parser),
      saved_input_(parser.input_),
      saved_labels_(parser.state_.labels),
      saved_arrow_start_(parser.state_.potential_arrow_start),
      saved_cover_inits_(parser.state_.cover_inits),
      parent_ctx_(parser.ctx()),
      trailing_commas_mark_(parser.state_.trailing_commas.open_attempt()),
      saved_depth_(parser.depth_),
      parent_speculative_(parser.speculative_) {
  Lexer& lexer = parser.input_.iter();
  const RecordedErrors& errors = lexer.recorded_errors();
  // Entering module code inside the attempt releases the queued module-mode
  // errors; they must come after the attempt's own errors, as though the
  // attempt had recorded apart and handed its errors over when kept.
  own_errors_ = !errors.module_errors().empty();
  if (own_errors_) {
    parent_errors_ = lexer.recorded_errors_handle();
    lexer.set_recorded_errors(std::make_shared<RecordedErrors>());
  } else {
    errors_mark_ = errors.errors().size();
    module_errors_mark_ = errors.module_errors().size();
  }
  lexer.set_comment_delivery(false);
  parser.speculative_ = true;
}

Speculation::~Speculation() {
  if (committed_) return;
  parser_.state_.trailing_commas.close_attempt(trailing_commas_mark_, false);
  // The saved buffer delivers comments as before and, with lists of the
  // attempt's own, records into the parser's lists again.
  parser_.input_ = std::move(saved_input_);
  if (!own_errors_) {
    parser_.input_.iter().recorded_errors_handle()->truncate(errors_mark_, module_errors_mark_);
  }
  parser_.state_.labels = std::move(saved_labels_);
  parser_.state_.potential_arrow_start = saved_arrow_start_;
  parser_.state_.cover_inits = std::move(saved_cover_inits_);
  parser_.depth_ = saved_depth_;
  parser_.speculative_ = parent_speculative_;
}

void Speculation::commit() {
  parser_.state_.trailing_commas.close_attempt(trailing_commas_mark_, true);
  committed_ = true;

  Lexer& lexer = parser_.input_.iter();
  parser_.speculative_ = parent_speculative_;
  lexer.set_comment_delivery(!parent_speculative_);
  if (own_errors_) {
    std::shared_ptr<RecordedErrors> own = lexer.recorded_errors_handle();
    lexer.set_recorded_errors(parent_errors_);
    for (Error& error : own->take()) parent_errors_->add(std::move(error));
    for (const Error& error : own->module_errors()) parent_errors_->add_module_mode(error, false);
  }

  // The attempt's context stays, except `ignore_errors`, which goes back to
  // what it was. Installing it also releases the queue in module code.
  Context ctx = parser_.ctx();
  ctx.ignore_errors = parent_ctx_.ignore_errors;
  parser_.set_ctx(ctx);
}

}  // namespace kuv_parser::parser

namespace kuv_parser {

namespace {
parser::FailedAttempts::Probe probe_here(Parser& p, parser::FailedAttempts::Site site) {
  return {site, p.cur_pos().value, p.ctx(), &p.input().iter().token_context().entries()};
}
}  // namespace

bool Parser::known_to_fail(parser::FailedAttempts::Site site) {
  parser::FailedAttempts& failed = state_.failed_attempts;
  std::optional<uint32_t> extent = failed.find(probe_here(*this, site), depth_, kMaxNestingDepth);
  if (!extent) return false;
  failed.note_depth(depth_ + *extent);
  return true;
}

void Parser::remember_failure(parser::FailedAttempts::Site site, uint32_t extent) {
  state_.failed_attempts.insert(probe_here(*this, site), depth_, extent);
}

void Parser::share_failure(parser::FailedAttempts::Site site, parser::FailedAttempts::Site other) {
  parser::FailedAttempts& failed = state_.failed_attempts;
  std::optional<uint32_t> extent = failed.find(probe_here(*this, site), depth_, kMaxNestingDepth);
  if (extent) failed.insert(probe_here(*this, other), depth_, *extent);
}

}  // namespace kuv_parser
