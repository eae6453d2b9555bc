/*
 * Covers the path of a report through a DiagnosticHandler: it goes to the emitter, is kept in the
 * handler's list and, if it is an error, is counted. A report is made directly or through a
 * builder, which emits once, either on request or on destruction unless it was cancelled.
 * HandlerScope makes a handler current for the calling thread and puts the former one back when it
 * ends. The later tests check that with nesting, exceptions and several threads.
 */
#include "kuv_common/diagnostics.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kuv_common/failure.hpp"

namespace {

using kuv_common::BytePosition;
using kuv_common::Diagnostic;
using kuv_common::DiagnosticHandler;
using kuv_common::Emitter;
using kuv_common::HandlerFlags;
using kuv_common::HandlerScope;
using kuv_common::Level;
using kuv_common::SourceSpan;

// Records what it is given, as a renderer writing into a buffer would.
class RecordingEmitter : public Emitter {
 public:
  void emit(const Diagnostic& d) override {
    // The flag is cleared before the throw, so one emit fails without recording its message and
    // the next one works again.
    if (fail_next) {
      fail_next = false;
      throw std::runtime_error("renderer failed");
    }
    seen.push_back(d.message);
  }
  std::vector<std::string> seen;
  bool fail_next = false;
};

SourceSpan span(uint32_t lo, uint32_t hi) { return SourceSpan(BytePosition(lo), BytePosition(hi)); }

TEST(DiagnosticHandler, EmitsToTheEmitterAtOnceAndCountsOnlyErrors) {
  auto emitter = std::make_shared<RecordingEmitter>();
  DiagnosticHandler handler(emitter);
  EXPECT_FALSE(handler.has_errors());

  handler.span_warn(span(1, 2), "unused");
  EXPECT_EQ(emitter->seen, (std::vector<std::string>{"unused"}));
  EXPECT_FALSE(handler.has_errors());

  auto builder = handler.struct_span_err(span(5, 9), "Expected ';', '}' or <eof>");
  // The label marks its own span, 3 to 5, apart from the error's 5 to 9. The note becomes a child
  // diagnostic, not a label.
  builder.span_label(span(3, 5), "This is the expression part of an expression statement")
      .note("a note");
  // Not emitted until asked.
  EXPECT_EQ(emitter->seen.size(), 1u);
  EXPECT_FALSE(handler.has_errors());
  builder.emit();
  EXPECT_TRUE(handler.has_errors());
  EXPECT_EQ(handler.error_count(), 1u);
  EXPECT_EQ(emitter->seen, (std::vector<std::string>{"unused", "Expected ';', '}' or <eof>"}));

  // The handler keeps whole diagnostics in the order they were reported, so levels, labels and
  // children can be checked here; the emitter above records messages alone.
  auto all = handler.diagnostics();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].level, Level::Warning);
  const Diagnostic& err = all[1];
  EXPECT_EQ(err.level, Level::Error);
  EXPECT_EQ(err.span, span(5, 9));
  ASSERT_EQ(err.labels.size(), 1u);
  EXPECT_EQ(err.labels[0].span, span(3, 5));
  EXPECT_EQ(err.labels[0].message, "This is the expression part of an expression statement");
  ASSERT_EQ(err.children.size(), 1u);
  EXPECT_EQ(err.children[0].level, Level::Note);
}

TEST(DiagnosticHandler, BuildersAreNeverLostButMayBeCancelled) {
  DiagnosticHandler handler;
  { auto dropped = handler.struct_err("dropped without emit"); }
  // The builder was destroyed at the end of its block without an emit, and its destructor reported
  // the error.
  EXPECT_EQ(handler.error_count(), 1u);
  {
    auto cancelled = handler.struct_err("cancelled");
    // After a cancel the destructor stays silent, so the count remains 1.
    cancelled.cancel();
  }
  EXPECT_EQ(handler.error_count(), 1u);
  {
    auto moved_from = handler.struct_err("moved");
    // The move hands over the duty to emit. If the moved-from builder also reported on
    // destruction, the count would reach 3 instead of 2.
    auto moved_to = std::move(moved_from);
  }  // emitted once, by the builder that holds it
  EXPECT_EQ(handler.error_count(), 2u);
  auto builder = handler.struct_err("twice?");
  builder.emit();
  // The second call does nothing: the count goes from 2 to 3, not to 4.
  builder.emit();
  EXPECT_EQ(handler.error_count(), 3u);
}

TEST(DiagnosticHandler, WarningsCanBeSwitchedOff) {
  auto emitter = std::make_shared<RecordingEmitter>();
  DiagnosticHandler handler(emitter, HandlerFlags{.can_emit_warnings = false});
  handler.span_warn(span(1, 2), "quiet");
  // The flag that switches off warnings holds back a note too. Neither report reaches the emitter
  // or the handler's list, which ends up with the one error.
  handler.build(Level::Note, span(1, 2), "quiet too").emit();
  handler.span_err(span(1, 2), "loud");
  EXPECT_EQ(emitter->seen, (std::vector<std::string>{"loud"}));
  EXPECT_EQ(handler.diagnostics().size(), 1u);
}

TEST(DiagnosticHandler, ErrorStillCountsWhenTheEmitterFails) {
  auto emitter = std::make_shared<RecordingEmitter>();
  DiagnosticHandler handler(emitter);
  emitter->fail_next = true;
  EXPECT_THROW(handler.span_err(span(1, 2), "boom"), std::runtime_error);
  // The error is counted although the emitter threw, so code that catches the exception can still
  // tell that an error was reported.
  EXPECT_TRUE(handler.has_errors());
  handler.span_err(span(1, 2), "next");  // the handler is still usable
  EXPECT_EQ(emitter->seen, (std::vector<std::string>{"next"}));
}

TEST(HandlerScope, InstallsAndRestoresOnEveryExitPath) {
  DiagnosticHandler outer, inner;
  // With nothing installed, installed() answers null where current() throws, so it is the one to
  // ask outside a scope.
  EXPECT_EQ(DiagnosticHandler::installed(), nullptr);
  {
    HandlerScope a(outer);
    EXPECT_EQ(&DiagnosticHandler::current(), &outer);
    {
      HandlerScope b(inner);
      EXPECT_EQ(&DiagnosticHandler::current(), &inner);
    }
    EXPECT_EQ(&DiagnosticHandler::current(), &outer);
    // with_handler must put the outer handler back when its callable throws, not only when it
    // returns. On a normal return it also passes on the callable's result, the 7 below.
    EXPECT_THROW(kuv_common::with_handler(inner,
                                          [&]() -> int {
                                            EXPECT_EQ(&DiagnosticHandler::current(), &inner);
                                            throw std::runtime_error("internal failure");
                                          }),
                 std::runtime_error);
    EXPECT_EQ(&DiagnosticHandler::current(), &outer);
    int result = kuv_common::with_handler(
        inner, [&] { return &DiagnosticHandler::current() == &inner ? 7 : 0; });
    EXPECT_EQ(result, 7);
  }
  EXPECT_EQ(DiagnosticHandler::installed(), nullptr);
}

TEST(HandlerScope, EachThreadSeesOnlyItsOwnHandler) {
  constexpr int kThreads = 8;
  // Thread t touches handlers[t] alone and the vector keeps its size while the threads run, so the
  // test needs no lock of its own.
  std::vector<DiagnosticHandler> handlers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HandlerScope scope(handlers[t]);
      // Thread t reports t + 1 errors, from 1 for thread 0 up to 8 for thread 7, so a report that
      // reached the wrong handler would show in the counts as well as in the messages.
      for (int i = 0; i <= t; ++i) {
        DiagnosticHandler::current().span_err(span(1, 2), "thread " + std::to_string(t));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    auto all = handlers[t].diagnostics();
    ASSERT_EQ(all.size(), size_t(t + 1));
    for (const auto& d : all) EXPECT_EQ(d.message, "thread " + std::to_string(t));
  }
  EXPECT_EQ(DiagnosticHandler::installed(), nullptr);
}

// Reporting with no handler installed would lose the report: it is an
// internal failure in every build, not a null to check for.
TEST(HandlerScope, NoHandlerInstalledIsAnInternalFailure) {
  ASSERT_EQ(DiagnosticHandler::installed(), nullptr);
  try {
    DiagnosticHandler::current().span_err(span(1, 2), "lost");
    // Reached only if current() returned a handler instead of throwing.
    ADD_FAILURE() << "a report went to a handler that was never installed";
  } catch (const kuv_common::InternalFailure& failure) {
    EXPECT_STREQ(failure.what(),
                 "no diagnostics handler is installed on this thread (a HandlerScope must be "
                 "active)");
  }
  // A handler installed on one thread is not there on another.
  DiagnosticHandler handler;
  HandlerScope scope(handler);
  std::thread([] {
    // The outer thread's scope is active all this time, yet the new thread must find no handler.
    EXPECT_THROW(DiagnosticHandler::current(), kuv_common::InternalFailure);
  }).join();
  EXPECT_EQ(&DiagnosticHandler::current(), &handler);
}

}  // namespace
