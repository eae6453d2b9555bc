/*
 * Checks how diagnostics are drawn as text and how the reports made during a piece of work decide
 * its result. Some tests hand a diagnostic built by hand straight to a renderer; the others run a
 * callback under run_with_diagnostics, report through the handler it receives and inspect what
 * comes back. Once an error is reported the result is a failure whose message is the rendered
 * reports, with the callback's own error as a cause. Spans hold registry positions, so the
 * registry that made them must also be the one used for rendering.
 */
#include "kuv/util/diagnostics.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "kuv_common/hygiene.hpp"

namespace {

using kuv::util::ColorChoice;
using kuv::util::HandlerOpts;
using kuv::util::run_with_diagnostics;
using kuv_common::BytePosition;
using kuv_common::DiagnosticHandler;
using kuv_common::FileName;
using kuv_common::SourceSpan;

// Owns a fresh registry with one anonymous file. The registry is declared first, so it exists when
// the constructor body adds the text.
struct Fixture {
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  kuv_common::SourceFile file;
  explicit Fixture(std::string_view text) { file = *registry->add_file(FileName::anon(), text); }
  // Takes byte offsets into the text, with hi exclusive, and maps them to registry positions: in
  // "a b", span(2, 3) covers the b.
  SourceSpan span(uint32_t lo, uint32_t hi) const {
    return SourceSpan(file->pos_at(lo), file->pos_at(hi));
  }
};

TEST(Diagnostics, PlainReportLayout) {
  Fixture f("let a = 1;\nlet b = 1 2;\n\tx;\nlast\n");
  // No level is set, so the "error: " prefix expected below comes from the default one.
  kuv_common::Diagnostic d;
  d.message = "Expected ';', '}' or <eof>";
  d.span = f.span(21, 22);
  d.labels.push_back({f.span(11, 14), "statement starts here"});
  d.children.push_back({kuv_common::Level::Note, "a note"});
  std::string report =
      kuv::util::ReportRenderer(kuv::util::Theme::plain()).render(d, *f.registry, false);
  // One line of context is drawn on either side of the marked line, so "last" does not appear. The
  // primary mark gets the first row and the label a row of its own, although the label starts
  // further left. The tab is drawn as four spaces.
  EXPECT_EQ(report,
            "error: Expected ';', '}' or <eof>\n"
            " --> <anon>:2:11\n"
            "  |\n"
            "1 | let a = 1;\n"
            "2 | let b = 1 2;\n"
            "  |           ^\n"
            "  | ^^^ statement starts here\n"
            "3 |     x;\n"
            "  = note: a note\n"
            "\n");
  // With true as the last argument the header keeps line and column but drops the file name.
  std::string skipped =
      kuv::util::ReportRenderer(kuv::util::Theme::plain()).render(d, *f.registry, true);
  EXPECT_NE(skipped.find(" --> 2:11\n"), std::string::npos) << skipped;

  // A span over a tab and a multi-byte character marks display columns.
  kuv_common::Diagnostic wide;
  wide.message = "m";
  // The tab is offset 24 and x is offset 25. The caret must sit under the drawn x, four columns
  // in, not one column in as a byte count would put it.
  wide.span = f.span(25, 26);
  std::string r =
      kuv::util::ReportRenderer(kuv::util::Theme::plain()).render(wide, *f.registry, false);
  EXPECT_NE(r.find("3 |     x;\n  |     ^\n"), std::string::npos) << r;
}

TEST(Diagnostics, CaptureComposesTheErrorChain) {
  Fixture f("a b");
  HandlerOpts plain{ColorChoice::Never, false};
  // Errors reported and the work failing: the reports, caused by its error.
  auto failed =
      run_with_diagnostics(f.registry, plain, [&](DiagnosticHandler& h) -> kuv_common::Result<int> {
        // The handler passed in is also the one installed on the thread, so code that looks it up
        // through current() reports into the same capture.
        EXPECT_EQ(&DiagnosticHandler::current(), &h);
        h.span_err(f.span(0, 1), "first");
        h.span_err(f.span(2, 3), "second");
        return std::unexpected(kuv_common::Error("Syntax Error"));
      });
  ASSERT_FALSE(failed);
  std::string rendered = failed.error().render();
  EXPECT_EQ(rendered.find("error: first\n"), 0u);
  EXPECT_LT(rendered.find("error: first"), rendered.find("error: second"));
  // The last report marks b, two columns in, and the error returned by the work follows it as the
  // cause.
  EXPECT_TRUE(rendered.ends_with("\n  |   ^\n\nCaused by:\n    Syntax Error")) << rendered;
  EXPECT_EQ(DiagnosticHandler::installed(), nullptr);

  // Errors reported but the work succeeding: the value is dropped.
  auto reported =
      run_with_diagnostics(f.registry, plain, [&](DiagnosticHandler& h) -> kuv_common::Result<int> {
        h.span_err(f.span(0, 1), "only");
        return 1;
      });
  ASSERT_FALSE(reported);
  // The work returned no error of its own, so nothing is chained below the reports.
  EXPECT_TRUE(reported.error().causes().empty());

  // Warnings alone do not fail the work.
  auto warned =
      run_with_diagnostics(f.registry, plain, [&](DiagnosticHandler& h) -> kuv_common::Result<int> {
        h.span_warn(f.span(0, 1), "careful");
        return 7;
      });
  ASSERT_TRUE(warned);
  EXPECT_EQ(*warned, 7);
}

TEST(Diagnostics, InternalFailuresBecomeErrors) {
  Fixture f("x");
  HandlerOpts plain{ColorChoice::Never, false};
  auto thrown =
      run_with_diagnostics(f.registry, plain, [](DiagnosticHandler&) -> kuv_common::Result<int> {
        throw std::runtime_error("index out of bounds: 3");
      });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().render(), "failed to handle: index out of bounds: 3");
  // An int carries no message to quote, unlike a std::exception, so a fixed text stands in. The
  // handler must also be uninstalled when the callback leaves by throwing.
  auto unknown = run_with_diagnostics(
      f.registry, plain, [](DiagnosticHandler&) -> kuv_common::Result<int> { throw 42; });
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().render(), "failed to handle with unknown panic message");
  EXPECT_EQ(DiagnosticHandler::installed(), nullptr);
}

// The capture installs a handler but no hygiene tables. Asking for a fresh mark without a
// HygieneScope therefore fails, and that failure comes back as an error result.
TEST(Diagnostics, WorkWithoutItsHygieneTablesFailsTheRequest) {
  Fixture f("x");
  HandlerOpts plain{ColorChoice::Never, false};
  auto missing =
      run_with_diagnostics(f.registry, plain, [](DiagnosticHandler&) -> kuv_common::Result<int> {
        return static_cast<int>(kuv_common::HygieneMark::fresh().value);
      });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().render(),
            "failed to handle: no hygiene tables are installed on this thread (a HygieneScope "
            "must be active)");
}

TEST(Diagnostics, ReportsPastTheLimitAreCountedNotDrawn) {
  // One long line, reported many times over: drawn in full it would be
  // hundreds of megabytes.
  Fixture f(std::string(100000, 'x'));
  HandlerOpts plain{ColorChoice::Never, false};
  auto r =
      run_with_diagnostics(f.registry, plain, [&](DiagnosticHandler& h) -> kuv_common::Result<int> {
        for (int i = 0; i < 5000; ++i) h.span_err(f.span(10, 11), "again");
        return std::unexpected(kuv_common::Error("Syntax Error"));
      });
  ASSERT_FALSE(r);
  const std::string& reports = r.error().message();
  EXPECT_GE(reports.size(), kuv::util::kMaxRenderedBytes);
  // A drawn report repeats the 100000-character line, so the total may overshoot the limit by
  // about one report; the slack allows for that.
  EXPECT_LT(reports.size(), kuv::util::kMaxRenderedBytes + 200000);
  size_t drawn = 0;
  for (size_t pos = 0; (pos = reports.find("error: again\n", pos)) != std::string::npos; ++pos)
    ++drawn;
  EXPECT_GT(drawn, 100u);
  // Drawn and hidden reports must add up to 5000: with 150 drawn, the closing line would count
  // 4850 more.
  EXPECT_TRUE(
      reports.ends_with("\n\n... and " + std::to_string(5000 - drawn) + " more reports, not shown"))
      << reports.substr(reports.size() - 200);
  EXPECT_EQ(r.error().causes(), std::vector<std::string>{"Syntax Error"});

  // Under the limit nothing is left out.
  auto few =
      run_with_diagnostics(f.registry, plain, [&](DiagnosticHandler& h) -> kuv_common::Result<int> {
        for (int i = 0; i < 3; ++i) h.span_err(f.span(10, 11), "again");
        return 0;
      });
  EXPECT_EQ(few.error().message().find("more reports"), std::string::npos);
}

TEST(Diagnostics, ThemesAndConcurrentCaptures) {
  Fixture f("abc");
  kuv_common::Diagnostic d;
  d.message = "m";
  d.span = f.span(0, 1);
  // Tests do not run on a terminal: the default theme is ASCII with ANSI colour.
  std::string colored =
      kuv::util::to_report_renderer(ColorChoice::Always).render(d, *f.registry, false);
  EXPECT_NE(colored.find("\x1b["), std::string::npos);
  EXPECT_NE(colored.find("|"), std::string::npos);
  std::string plain =
      kuv::util::to_report_renderer(ColorChoice::Never).render(d, *f.registry, false);
  EXPECT_EQ(plain.find("\x1b["), std::string::npos);

  // Sized before the threads start, so each thread writes its own element without a lock, and the
  // texts are read after the joins.
  std::vector<std::string> texts(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      auto r = run_with_diagnostics(f.registry, HandlerOpts{ColorChoice::Never, false},
                                    [&](DiagnosticHandler& h) -> kuv_common::Result<int> {
                                      for (int k = 0; k < 50; ++k)
                                        h.span_err(f.span(0, 1), "thread " + std::to_string(i));
                                      return 0;
                                    });
      // The callback returns 0, but its reported errors turn the result into a failure, so error()
      // holds the reports.
      texts[i] = r.error().message();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    size_t count = 0, pos = 0;
    while ((pos = texts[i].find("error: thread ", pos)) != std::string::npos) {
      // The prefix "error: thread " is 14 characters, so for a one-digit i this compares 15,
      // number included. A report that strayed in from another thread would differ in the last
      // one.
      EXPECT_EQ(texts[i].compare(pos, 15 + std::to_string(i).size() - 1,
                                 "error: thread " + std::to_string(i)),
                0);
      ++count;
      ++pos;
    }
    EXPECT_EQ(count, 50u);
  }
}

}  // namespace
