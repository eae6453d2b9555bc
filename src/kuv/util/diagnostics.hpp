// Diagnostics capture for one request: a handler that renders every report
// into an in-memory buffer the moment it is emitted, installed as the
// thread's handler while the request's work runs, with internal failures of
// the work turned into ordinary errors.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "kuv_common/diagnostics.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv::util {

// A text sink shared by several owners: copies write into one buffer.
class LockedWriter {
 public:
  LockedWriter() : shared_(std::make_shared<Shared>()) {}
  void write(std::string_view bytes) {
    std::lock_guard guard(shared_->mutex);
    shared_->buffer.append(bytes);
  }
  // Takes the whole buffer out, leaving it empty.
  std::string take() {
    std::lock_guard guard(shared_->mutex);
    return std::exchange(shared_->buffer, std::string());
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::string buffer;
  };
  std::shared_ptr<Shared> shared_;
};

enum class ColorChoice { Auto, Always, Never };

struct HandlerOpts {
  ColorChoice color = ColorChoice::Auto;
  bool skip_filename = false;
};

// How reports are drawn: the characters of the gutter and markers, and the
// escape sequences that style each part (empty when unstyled).
struct Theme {
  std::string_view bar;       // the gutter's vertical line
  std::string_view marker;    // underlines a marked span
  std::string_view ellipsis;  // stands for skipped source lines
  std::string_view error_style, warning_style, note_style, marker_style, gutter_style, reset;

  static const Theme& plain();
  static const Theme& ascii_colored();
  static const Theme& unicode_colored();
  static const Theme& unicode_plain();
};

class ReportRenderer {
 public:
  explicit ReportRenderer(const Theme& theme, size_t width = 200) : theme_(&theme), width_(width) {}
  const Theme& theme() const { return *theme_; }
  // One report: the message, the file with line and column of the primary
  // span, and the source lines around each labelled span with the spans
  // marked. Ends with a blank line.
  std::string render(const kuv_common::Diagnostic& diagnostic,
                     const kuv_common::SourceRegistry& registry, bool skip_filename) const;

 private:
  const Theme* theme_;
  size_t width_;
};

// The process-wide colour switch: computed once, at its first use, from
// NO_COLOR ("1" turns colour off).
bool color_enabled();

ReportRenderer to_report_renderer(ColorChoice color);

// Once this much report text has been rendered for one request, further
// diagnostics are counted instead of drawn. Some inputs produce a number of
// diagnostics that grows with the square of their size (every repeated label
// is reported once per equal enclosing label), and each report repeats its
// source line: drawn in full, a few kilobytes of such input would take
// minutes and exceed the longest string the host can hold.
inline constexpr size_t kMaxRenderedBytes = 16u << 20;

// Renders each emitted diagnostic into a writer.
class ReportEmitter final : public kuv_common::Emitter {
 public:
  // Whether to colour is settled here; the renderer itself is chosen when
  // the first report is drawn, as to_report_renderer chooses it: most
  // requests draw none, and the choice asks the system whether the outputs
  // are terminals.
  ReportEmitter(std::shared_ptr<const kuv_common::SourceRegistry> registry, LockedWriter writer,
                ColorChoice color, bool skip_filename)
      : registry_(std::move(registry)),
        writer_(std::move(writer)),
        color_(color != ColorChoice::Auto ? color
               : color_enabled()          ? ColorChoice::Always
                                          : ColorChoice::Never),
        skip_filename_(skip_filename) {}
  void emit(const kuv_common::Diagnostic& diagnostic) override;
  // Diagnostics not drawn because the rendered text reached its limit.
  size_t omitted() const { return omitted_.load(); }

 private:
  std::shared_ptr<const kuv_common::SourceRegistry> registry_;
  LockedWriter writer_;
  ColorChoice color_;
  std::once_flag chosen_;
  const Theme* theme_ = nullptr;
  bool skip_filename_;
  std::atomic<size_t> rendered_bytes_{0};
  std::atomic<size_t> omitted_{0};
};

// Runs `op(handler)` under a fresh handler that renders into a buffer.
// If any error was emitted, the result is an error whose message is the
// rendered reports, with the operation's own error (if any) as its cause.
// `op` returns kuv_common::Result<T>.
template <typename Op>
auto run_with_diagnostics(std::shared_ptr<const kuv_common::SourceRegistry> registry,
                          HandlerOpts opts, Op&& op)
    -> std::invoke_result_t<Op, kuv_common::DiagnosticHandler&> {
  using R = std::invoke_result_t<Op, kuv_common::DiagnosticHandler&>;
  LockedWriter writer;
  auto emitter = std::make_shared<ReportEmitter>(registry, writer, opts.color, opts.skip_filename);
  kuv_common::DiagnosticHandler handler(emitter,
                                        kuv_common::HandlerFlags{.can_emit_warnings = true});
  R result = [&]() -> R {
    kuv_common::HandlerScope scope(handler);
    try {
      return op(handler);
    } catch (...) {
      return std::unexpected(
          kuv_common::Error(kuv_common::report_internal_failure(std::current_exception())));
    }
  }();
  if (handler.has_errors()) {
    std::string reports = writer.take();
    // Reports are separated by blank lines; the last needs none.
    while (!reports.empty() && reports.back() == '\n') reports.pop_back();
    if (size_t omitted = emitter->omitted()) {
      reports += "\n\n... and " + std::to_string(omitted) + " more reports, not shown";
    }
    if (result) return std::unexpected(kuv_common::Error(std::move(reports)));
    return std::unexpected(
        kuv_common::Error::with_cause(std::move(reports), std::move(result.error())));
  }
  return result;
}

}  // namespace kuv::util
