// Diagnostics: what a request reports about the user's source (syntax
// errors above all), each with a primary span, labelled spans and notes.
// A DiagnosticHandler collects the diagnostics of one request and hands
// each to its Emitter the moment it is emitted, so a request can render its
// reports into a buffer as they come. The handler of the running request is
// thread-scoped state, installed with a HandlerScope guard; reading it where
// none is installed is an internal failure.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/span.hpp"

namespace kuv_common {

enum class Level : uint8_t {
  Bug,    // an internal error reported as a diagnostic
  Fatal,  // an error after which nothing further is attempted
  Error,
  Warning,
  Note,
  Help,
};

// "error", "warning", ... as reports name the level.
std::string_view level_name(Level level);
// Levels that make the handler report errors.
constexpr bool is_error_level(Level level) {
  return level == Level::Bug || level == Level::Fatal || level == Level::Error;
}

struct SpanLabel {
  SourceSpan span;
  std::string message;  // may be empty: the span is marked without text
  bool operator==(const SpanLabel&) const = default;
};

// A note or help line attached below a diagnostic.
struct SubDiagnostic {
  Level level = Level::Note;
  std::string message;
  bool operator==(const SubDiagnostic&) const = default;
};

struct Diagnostic {
  Level level = Level::Error;
  std::string message;
  // The dummy span when the diagnostic points at no source.
  SourceSpan span;
  // In the order they were added.
  std::vector<SpanLabel> labels;
  std::vector<SubDiagnostic> children;

  bool operator==(const Diagnostic&) const = default;
};

// Receives each diagnostic as it is emitted (the request's renderer).
// Called under the handler's lock, so one emitter never runs twice at once.
class Emitter {
 public:
  virtual ~Emitter() = default;
  virtual void emit(const Diagnostic& diagnostic) = 0;
};

struct HandlerFlags {
  // When false, warnings (and notes and help given as diagnostics of their
  // own) are dropped instead of emitted.
  bool can_emit_warnings = true;
};

class DiagnosticHandler;

// A diagnostic under construction. emit() hands it to the handler; cancel()
// drops it. A builder destroyed without either emits itself, so a reported
// error is never lost on an early return.
class DiagnosticBuilder {
 public:
  DiagnosticBuilder(DiagnosticHandler& handler, Diagnostic diagnostic)
      : handler_(&handler), diagnostic_(std::move(diagnostic)) {}
  DiagnosticBuilder(DiagnosticBuilder&& other) noexcept
      : handler_(std::exchange(other.handler_, nullptr)),
        diagnostic_(std::move(other.diagnostic_)) {}
  DiagnosticBuilder& operator=(DiagnosticBuilder&&) = delete;
  DiagnosticBuilder(const DiagnosticBuilder&) = delete;
  ~DiagnosticBuilder();

  DiagnosticBuilder& span_label(SourceSpan span, std::string message);
  DiagnosticBuilder& note(std::string message);
  DiagnosticBuilder& help(std::string message);

  const Diagnostic& diagnostic() const { return diagnostic_; }
  Diagnostic& diagnostic() { return diagnostic_; }

  void emit();
  void cancel() { handler_ = nullptr; }

 private:
  DiagnosticHandler* handler_;  // null once emitted or cancelled
  Diagnostic diagnostic_;
};

// Collects the diagnostics of one request. Thread-safe: work of one request
// that runs on several threads may report through the same handler.
class DiagnosticHandler {
 public:
  // Without an emitter the handler only collects.
  explicit DiagnosticHandler(std::shared_ptr<Emitter> emitter = nullptr, HandlerFlags flags = {})
      : emitter_(std::move(emitter)), flags_(flags) {}
  DiagnosticHandler(const DiagnosticHandler&) = delete;
  DiagnosticHandler& operator=(const DiagnosticHandler&) = delete;

  DiagnosticBuilder struct_err(std::string message) {
    return build(Level::Error, SourceSpan(), std::move(message));
  }
  DiagnosticBuilder struct_span_err(SourceSpan span, std::string message) {
    return build(Level::Error, span, std::move(message));
  }
  DiagnosticBuilder struct_warn(std::string message) {
    return build(Level::Warning, SourceSpan(), std::move(message));
  }
  DiagnosticBuilder struct_span_warn(SourceSpan span, std::string message) {
    return build(Level::Warning, span, std::move(message));
  }
  DiagnosticBuilder build(Level level, SourceSpan span, std::string message);

  // Records the diagnostic and passes it to the emitter at once.
  void emit(Diagnostic diagnostic);
  // Shorthands that emit at once.
  void span_err(SourceSpan span, std::string message) {
    struct_span_err(span, std::move(message)).emit();
  }
  void span_warn(SourceSpan span, std::string message) {
    struct_span_warn(span, std::move(message)).emit();
  }

  bool has_errors() const { return error_count_.load(std::memory_order_acquire) != 0; }
  size_t error_count() const { return error_count_.load(std::memory_order_acquire); }
  // Everything emitted so far, in emission order.
  std::vector<Diagnostic> diagnostics() const;
  const HandlerFlags& flags() const { return flags_; }

  // The handler installed on this thread by the innermost HandlerScope.
  // Reporting with none installed would lose the report, so that is an
  // internal failure (in every build), never a silent fallback.
  static DiagnosticHandler& current();
  // The installed handler, or null: for checks that a scope restored what
  // it found.
  static DiagnosticHandler* installed();

 private:
  std::shared_ptr<Emitter> emitter_;
  HandlerFlags flags_;
  mutable std::mutex mutex_;
  std::vector<Diagnostic> emitted_;
  std::atomic<size_t> error_count_{0};
};

// Makes a handler the thread's current one for the guard's lifetime and
// restores the previous one when it ends, whichever way the scope is left.
class HandlerScope {
 public:
  explicit HandlerScope(DiagnosticHandler& handler);
  // Null installs no handler for the scope's lifetime: for carrying a
  // thread's state, which may hold none, to another thread.
  explicit HandlerScope(DiagnosticHandler* handler);
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  DiagnosticHandler* previous_;
};

// Runs `fn` with `handler` as the thread's current handler.
template <class F>
decltype(auto) with_handler(DiagnosticHandler& handler, F&& fn) {
  HandlerScope scope(handler);
  return std::forward<F>(fn)();
}

}  // namespace kuv_common
