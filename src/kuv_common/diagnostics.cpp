/*
 * Carries a diagnostic from its construction to the handler's record. build() binds it to a
 * builder, which gathers labels and notes until emit(), called directly or by the destructor,
 * moves it to the handler; there it is stored, counted if an error, and shown to the emitter under
 * one lock. The current handler is a thread-local pointer that each HandlerScope saves and
 * restores, so scopes must end in reverse order on the thread that opened them.
 */
#include "kuv_common/diagnostics.hpp"

#include "kuv_common/failure.hpp"

namespace kuv_common {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Bug:
      return "error: internal compiler error";
    case Level::Fatal:
      return "error";
    case Level::Error:
      return "error";
    case Level::Warning:
      return "warning";
    case Level::Note:
      return "note";
    case Level::Help:
      return "help";
  }
  return "error";
}

// ---------------------------------------------------------------------------
// DiagnosticBuilder

DiagnosticBuilder::~DiagnosticBuilder() {
  // Null after emit(), cancel() or a move, so the diagnostic is not reported twice.
  if (!handler_) return;
  try {
    emit();
  } catch (...) {
    // A destructor must not throw; the diagnostic was recorded before the
    // emitter failed, so the request still fails.
  }
}

DiagnosticBuilder& DiagnosticBuilder::span_label(SourceSpan span, std::string message) {
  diagnostic_.labels.push_back(SpanLabel{span, std::move(message)});
  return *this;
}

DiagnosticBuilder& DiagnosticBuilder::note(std::string message) {
  diagnostic_.children.push_back(SubDiagnostic{Level::Note, std::move(message)});
  return *this;
}

DiagnosticBuilder& DiagnosticBuilder::help(std::string message) {
  diagnostic_.children.push_back(SubDiagnostic{Level::Help, std::move(message)});
  return *this;
}

void DiagnosticBuilder::emit() {
  // Cleared before the handler runs: if the emitter throws, the destructor finds null and does not
  // emit again.
  DiagnosticHandler* handler = std::exchange(handler_, nullptr);
  if (handler) handler->emit(std::move(diagnostic_));
}

// ---------------------------------------------------------------------------
// DiagnosticHandler

DiagnosticBuilder DiagnosticHandler::build(Level level, SourceSpan span, std::string message) {
  Diagnostic d;
  d.level = level;
  d.message = std::move(message);
  d.span = span;
  return DiagnosticBuilder(*this, std::move(d));
}

void DiagnosticHandler::emit(Diagnostic diagnostic) {
  bool error = is_error_level(diagnostic.level);
  // A warning dropped here is not recorded either, so diagnostics() will not list it.
  if (!error && !flags_.can_emit_warnings) return;
  std::lock_guard lock(mutex_);
  emitted_.push_back(std::move(diagnostic));
  // Counted before the emitter runs: a failing renderer must not hide an error.
  if (error) error_count_.fetch_add(1, std::memory_order_release);
  // Runs with the mutex held, which keeps the reference into the vector valid. An emitter must not
  // call emit() or diagnostics() on this handler, since the mutex is not recursive.
  if (emitter_) emitter_->emit(emitted_.back());
}

std::vector<Diagnostic> DiagnosticHandler::diagnostics() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

namespace {
// Starts as null on every thread, so a worker thread needs a HandlerScope of its own.
thread_local DiagnosticHandler* current_handler = nullptr;
}  // namespace

DiagnosticHandler& DiagnosticHandler::current() {
  if (!current_handler) {
    internal_failure(
        "no diagnostics handler is installed on this thread (a HandlerScope must be active)");
  }
  return *current_handler;
}

DiagnosticHandler* DiagnosticHandler::installed() { return current_handler; }

HandlerScope::HandlerScope(DiagnosticHandler& handler) : previous_(current_handler) {
  current_handler = &handler;
}

HandlerScope::HandlerScope(DiagnosticHandler* handler) : previous_(current_handler) {
  current_handler = handler;
}

HandlerScope::~HandlerScope() { current_handler = previous_; }

}  // namespace kuv_common
