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
#include <new>
#include <utility>
#include <vector>

#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser::parser {

namespace {
// `to = from` for lists that are nearly always empty on both sides.
template <class T>
void assign_list(std::vector<T>& to, const std::vector<T>& from) {
  if (!from.empty() || !to.empty()) to = from;
}
}  // namespace

struct Speculation::Checkpoint {
  // Saved by assignment into a checkpoint kept for reuse, so that its
  // lists keep their storage from one attempt to the next.
  void save(const Parser& parser) {
    parser.input().save(input);
    const parser::State& state = parser.state();
    assign_list(labels, state.labels);
    arrow_start = state.potential_arrow_start;
    assign_list(cover_inits, state.cover_inits);
  }

  Buffer::Mark input;
  std::vector<InternedStr> labels;
  std::optional<BytePosition> arrow_start;
  std::vector<SourceSpan> cover_inits;
  // Without queued module-mode errors the attempt records into the parser's
  // lists, which an abandoned attempt cuts back to these lengths; otherwise
  // into lists of its own (`parent_errors` are the parser's).
  bool own_errors = false;
  size_t errors_mark = 0;
  size_t module_errors_mark = 0;
  std::shared_ptr<RecordedErrors> parent_errors;
  Context parent_ctx;
  size_t trailing_commas_mark = 0;
  uint32_t depth = 0;
  uint32_t peak = 0;
  bool speculative = false;
};

namespace {

// The checkpoints of the thread's attempts, innermost last, kept once made:
// an attempt costs no allocation and no construction once a few have run.
class Checkpoints {
 public:
  Speculation::Checkpoint* take() {
    if (free_.empty()) return new Speculation::Checkpoint();
    Speculation::Checkpoint* checkpoint = free_.back().release();
    free_.pop_back();
    return checkpoint;
  }
  void give_back(Speculation::Checkpoint* checkpoint) {
    // What the checkpoint holds of the parse is let go at once: the tokens'
    // strings, the comments and the error lists.
    checkpoint->parent_errors.reset();
    checkpoint->input.cur.token.clear();
    checkpoint->input.next.token.clear();
    checkpoint->input.lexer.comments.reset();
    free_.emplace_back(checkpoint);
  }

 private:
  std::vector<std::unique_ptr<Speculation::Checkpoint>> free_;
};

thread_local Checkpoints checkpoints;

}  // namespace

Speculation::Speculation(Parser& parser) : parser_(parser), saved_(checkpoints.take()) {
  Checkpoint& saved = *saved_;
  try {
    saved.save(parser);
  } catch (...) {
    checkpoints.give_back(saved_);
    throw;
  }
  saved.parent_ctx = parser.ctx();
  saved.trailing_commas_mark = parser.state_.trailing_commas.open_attempt();
  saved.depth = parser.depth_;
  saved.peak = parser.peak_;
  saved.speculative = parser.speculative_;
  Lexer& lexer = parser.input_.iter();
  const RecordedErrors& errors = lexer.recorded_errors();
  // Entering module code inside the attempt releases the queued module-mode
  // errors; they must come after the attempt's own errors, as though the
  // attempt had recorded apart and handed its errors over when kept.
  saved.own_errors = !errors.module_errors().empty();
  if (saved.own_errors) {
    saved.parent_errors = lexer.recorded_errors_handle();
    lexer.set_recorded_errors(std::make_shared<RecordedErrors>());
  } else {
    saved.errors_mark = errors.errors().size();
    saved.module_errors_mark = errors.module_errors().size();
  }
  lexer.set_comment_delivery(false);
  parser.speculative_ = true;
}

Speculation::~Speculation() {
  if (!committed_) {
    Checkpoint& saved = *saved_;
    parser_.state_.trailing_commas.close_attempt(saved.trailing_commas_mark, false);
    // The saved buffer delivers comments as before and, with lists of the
    // attempt's own, records into the parser's lists again.
    parser_.input_.restore(saved.input);
    Lexer& lexer = parser_.input_.iter();
    if (saved.own_errors) {
      lexer.set_recorded_errors(std::move(saved.parent_errors));
    } else {
      lexer.recorded_errors().truncate(saved.errors_mark, saved.module_errors_mark);
    }
    assign_list(parser_.state_.labels, saved.labels);
    parser_.state_.potential_arrow_start = saved.arrow_start;
    assign_list(parser_.state_.cover_inits, saved.cover_inits);
    parser_.depth_ = saved.depth;
    parser_.peak_ = saved.peak;
    parser_.speculative_ = saved.speculative;
  }
  checkpoints.give_back(saved_);
}

void Speculation::commit() {
  Checkpoint& saved = *saved_;
  parser_.state_.trailing_commas.close_attempt(saved.trailing_commas_mark, true);
  committed_ = true;

  Lexer& lexer = parser_.input_.iter();
  parser_.speculative_ = saved.speculative;
  lexer.set_comment_delivery(!saved.speculative);
  if (saved.own_errors) {
    std::shared_ptr<RecordedErrors> own = lexer.recorded_errors_handle();
    lexer.set_recorded_errors(saved.parent_errors);
    for (Error& error : own->take()) saved.parent_errors->add(std::move(error));
    for (const Error& error : own->module_errors())
      saved.parent_errors->add_module_mode(error, false);
  }

  // The attempt's context stays, except `ignore_errors`, which goes back to
  // what it was. Installing it also releases the queue in module code.
  Context ctx = parser_.ctx();
  ctx.ignore_errors = saved.parent_ctx.ignore_errors;
  parser_.set_ctx(ctx);
}

}  // namespace kuv_parser::parser

namespace kuv_parser {

namespace {
// The brackets a type-argument list sees: none, whatever is open around it.
const OpenBrackets kNoBrackets;

parser::FailedAttempts::Probe probe_here(Parser& p, parser::FailedAttempts::Site site) {
  const Lexer& lexer = p.input().iter();
  parser::FailedAttempts::Probe probe{site, p.cur_pos().value, p.ctx(),
                                      lexer.token_context().entries(), &lexer.open_brackets()};
  if (site == parser::FailedAttempts::Site::TypeArgs) {
    probe.ctx.in_type = true;
    probe.brackets = &kNoBrackets;
  }
  return probe;
}
}  // namespace

parser::FailedAttempts::Run Parser::open_remembered_run(parser::FailedAttempts::Site site) {
  return state_.failed_attempts.open_run(probe_here(*this, site), depth_);
}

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
