/*
 * Draws diagnostics as text: a wrapped message, then source excerpts with the labelled spans
 * underlined, then the child notes. `ReportEmitter::emit` picks a theme once, renders each report
 * through `ReportRenderer`, and appends it to the shared writer until the size limit is reached.
 * Columns, markers and printed source must agree on widths, so `display_width` and `expand_tabs`
 * both count a tab as four columns. Line numbers are zero-based inside and one-based when printed.
 */
#include "kuv/util/diagnostics.hpp"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "kuv_common/env.hpp"

namespace kuv::util {

using kuv_common::Diagnostic;
using kuv_common::Level;
using kuv_common::SourceFileEntry;
using kuv_common::SourceRegistry;
using kuv_common::SourceSpan;

// Renderers keep a pointer to their theme, so each theme is a static that outlives them. The
// initializers are positional and must follow the field order of `Theme`.
const Theme& Theme::plain() {
  static const Theme t{"|", "^", "...", "", "", "", "", "", ""};
  return t;
}
const Theme& Theme::ascii_colored() {
  static const Theme t{"|",        "^",        "...",     "\x1b[31;1m", "\x1b[33;1m",
                       "\x1b[36m", "\x1b[35m", "\x1b[2m", "\x1b[0m"};
  return t;
}
const Theme& Theme::unicode_colored() {
  static const Theme t{"\u2502",
                       "\u2594",
                       "\u22ee",
                       "\x1b[38;2;255;85;85;1m",
                       "\x1b[38;2;244;191;117;1m",
                       "\x1b[38;2;106;159;181m",
                       "\x1b[38;2;246;87;248m",
                       "\x1b[38;2;128;128;128m",
                       "\x1b[0m"};
  return t;
}
const Theme& Theme::unicode_plain() {
  static const Theme t{"\u2502", "\u2594", "\u22ee", "", "", "", "", "", ""};
  return t;
}

namespace {

std::string_view level_style(const Theme& theme, Level level) {
  if (kuv_common::is_error_level(level)) return theme.error_style;
  if (level == Level::Warning) return theme.warning_style;
  return theme.note_style;
}

// Display width of the first `bytes` bytes of a line: one column a
// character, four a tab.
size_t display_width(std::string_view line, size_t bytes) {
  size_t width = 0;
  // Stops at the end of the line too, so a span that runs over the line break measures only the
  // visible text.
  for (size_t i = 0; i < bytes && i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    // UTF-8 continuation bytes have the top bits 10 and add nothing, so a two-byte character
    // counts as one column.
    if (c == '\t')
      width += 4;
    else if ((c & 0xC0) != 0x80)
      width += 1;
  }
  return width;
}

std::string expand_tabs(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t')
      out += "    ";
    else
      out += c;
  }
  return out;
}

// Breaks a message into lines no wider than `width` columns, at spaces where
// possible; explicit line breaks are kept.
std::vector<std::string> wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  // The loop condition lets `start` equal the size, so an empty text still gives one line, which
  // `render` relies on when it reads `lines[0]`. A text ending in a line break gives a final empty
  // line.
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view para =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    while (display_width(para, para.size()) > width) {
      // A space exactly at `width` still counts, as it is dropped. "ab cd ef" at width 5 cuts at
      // byte 5 and gives "ab cd" and "ef".
      size_t cut = para.rfind(' ', width);
      // Without a usable space the cut falls inside a word. A cut at 0 would only add an empty
      // line.
      if (cut == std::string_view::npos || cut == 0) cut = width;
      // Never split a multi-byte character.
      while (cut < para.size() && (static_cast<unsigned char>(para[cut]) & 0xC0) == 0x80) ++cut;
      lines.emplace_back(para.substr(0, cut));
      para.remove_prefix(cut);
      if (!para.empty() && para[0] == ' ') para.remove_prefix(1);
    }
    lines.emplace_back(para);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

struct Mark {
  // `hi` is exclusive, while `last_line` is inclusive.
  uint32_t lo, hi;  // byte offsets in the file
  uint32_t first_line, last_line;
  // Views the message in `render`'s local `labels`, which must not change once marks are made.
  std::string_view label;
  bool primary;
};

}  // namespace

std::string ReportRenderer::render(const Diagnostic& diagnostic, const SourceRegistry& registry,
                                   bool skip_filename) const {
  const Theme& t = *theme_;
  std::string out;
  std::string_view level = kuv_common::level_name(diagnostic.level);
  std::string_view style = level_style(t, diagnostic.level);
  // The first line follows the level name, a colon and a space, and later lines are indented to
  // match. A five-letter level at width 200 leaves 193 columns.
  auto lines =
      wrap(diagnostic.message, width_ > level.size() + 2 ? width_ - level.size() - 2 : width_);
  out.append(style).append(level).append(":").append(t.reset).append(" ").append(lines[0]).append(
      "\n");
  for (size_t i = 1; i < lines.size(); ++i)
    out.append(level.size() + 2, ' ').append(lines[i]).append("\n");

  // Labels grouped by file; the primary span is marked even without a label.
  std::vector<kuv_common::SpanLabel> labels = diagnostic.labels;
  if (!diagnostic.span.is_dummy()) {
    bool labelled = std::any_of(labels.begin(), labels.end(), [&](const auto& l) {
      return l.span.lo == diagnostic.span.lo && l.span.hi == diagnostic.span.hi;
    });
    if (!labelled) labels.insert(labels.begin(), kuv_common::SpanLabel{diagnostic.span, ""});
  }
  std::vector<std::pair<kuv_common::SourceFile, std::vector<Mark>>> files;
  for (const auto& label : labels) {
    if (label.span.is_dummy()) continue;
    auto file = registry.lookup_file(label.span.lo);
    // A span that fits in no single registered file is left out of the excerpts; the message is
    // still printed.
    if (!file || !file->contains(label.span.hi)) continue;
    uint32_t lo = file->offset_of(label.span.lo), hi = file->offset_of(label.span.hi);
    // The last byte of the span decides its last line. For "ab\n" spanning offsets 0 to 3, offset
    // 2 keeps it on the first line, where offset 3 would mark the next one too. An empty span uses
    // `lo`.
    uint32_t last = file->line_of_offset(hi > lo ? hi - 1 : lo);
    Mark mark{lo,
              hi,
              file->line_of_offset(lo),
              last,
              label.message,
              label.span.lo == diagnostic.span.lo && label.span.hi == diagnostic.span.hi};
    auto it =
        std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == file; });
    if (it == files.end())
      files.emplace_back(file, std::vector<Mark>{mark});
    else
      it->second.push_back(mark);
  }
  // The primary span's file first.
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    bool pa =
        std::any_of(a.second.begin(), a.second.end(), [](const Mark& m) { return m.primary; });
    bool pb =
        std::any_of(b.second.begin(), b.second.end(), [](const Mark& m) { return m.primary; });
    // Files that tie keep the order in which their labels came.
    return pa && !pb;
  });

  size_t gutter = 1;
  for (const auto& [file, marks] : files) {
    // The widest number printed is the context line after a mark: one for that line and one for
    // counting from one. A `last_line` of 8 may print 10, so the gutter is 2. The padding below
    // subtracts number lengths from it and must not go negative.
    for (const auto& m : marks) gutter = std::max(gutter, std::to_string(m.last_line + 2).size());
  }
  auto gutter_blank = [&] {
    std::string s(gutter + 1, ' ');
    s.append(t.gutter_style).append(t.bar).append(t.reset);
    return s;
  };

  for (const auto& [file, marks] : files) {
    // A file without the primary span takes its position line from its first mark.
    const Mark* primary = &marks.front();
    for (const auto& m : marks)
      if (m.primary) primary = &m;
    std::string_view first_line_text = file->line_text(primary->first_line);
    // Counts display columns from one, so a span after a single leading tab is at column 5.
    size_t column =
        display_width(first_line_text, primary->lo - file->line_starts()[primary->first_line]) + 1;
    out.append(gutter, ' ').append(t.gutter_style).append("-->").append(t.reset).append(" ");
    if (!skip_filename) out.append(file->name().text()).append(":");
    out.append(std::to_string(primary->first_line + 1))
        .append(":")
        .append(std::to_string(column))
        .append("\n");

    // Each marked line with one line of context around it.
    std::set<uint32_t> shown;
    uint32_t max_line = static_cast<uint32_t>(file->line_count() - 1);
    for (const auto& m : marks) {
      for (uint32_t anchor : {m.first_line, m.last_line}) {
        uint32_t from = anchor == 0 ? 0 : anchor - 1;
        for (uint32_t l = from; l <= std::min(anchor + 1, max_line); ++l) shown.insert(l);
      }
    }
    out.append(gutter_blank()).append("\n");
    std::optional<uint32_t> previous;
    for (uint32_t line : shown) {
      if (previous && line > *previous + 1) {
        out.append(gutter + 1, ' ')
            .append(t.gutter_style)
            .append(t.ellipsis)
            .append(t.reset)
            .append("\n");
      }
      previous = line;
      std::string_view text = file->line_text(line);
      std::string number = std::to_string(line + 1);
      out.append(gutter - number.size(), ' ')
          .append(t.gutter_style)
          .append(number)
          .append(" ")
          .append(t.bar);
      out.append(t.reset);
      if (!text.empty()) out.append(" ").append(expand_tabs(text));
      out.append("\n");
      uint32_t line_start = file->line_starts()[line];
      size_t line_width = display_width(text, text.size());
      for (const auto& m : marks) {
        if (line < m.first_line || line > m.last_line) continue;
        // On the first line the marker starts at the span, on later lines at the margin. For a tab
        // followed by "foo" with "foo" marked, `from` is 4 and `to` is 7, which gives three
        // markers.
        size_t from = line == m.first_line ? display_width(text, m.lo - line_start) : 0;
        size_t to = line == m.last_line ? display_width(text, m.hi - line_start) : line_width;
        // An empty span or an empty line still gets one marker.
        size_t count = to > from ? to - from : 1;
        out.append(gutter_blank()).append(" ").append(from, ' ').append(t.marker_style);
        // Appended one by one because a theme's marker may take several bytes.
        for (size_t i = 0; i < count; ++i) out.append(t.marker);
        out.append(t.reset);
        if (line == m.first_line && !m.label.empty()) out.append(" ").append(m.label);
        out.append("\n");
      }
    }
  }
  // Children print only their level and message; their spans are not drawn.
  for (const auto& child : diagnostic.children) {
    out.append(gutter + 1, ' ')
        .append("= ")
        .append(level_style(t, child.level))
        .append(kuv_common::level_name(child.level));
    out.append(t.reset).append(": ").append(child.message).append("\n");
  }
  out.append("\n");
  return out;
}

bool color_enabled() {
  // Read once per process, so later changes to the variable do not reach this switch.
  static const bool enabled = [] {
    auto value = kuv_common::env::get("NO_COLOR");
    return !(value && *value == "1");
  }();
  return enabled;
}

ReportRenderer to_report_renderer(ColorChoice color) {
  if (color == ColorChoice::Auto)
    color = color_enabled() ? ColorChoice::Always : ColorChoice::Never;
  if (color == ColorChoice::Never) return ReportRenderer(Theme::plain());
  // The default theme looks at the terminals each time a renderer is made.
  if (::isatty(1) && ::isatty(2)) {
    auto no_color = kuv_common::env::get("NO_COLOR");
    // Looser than `color_enabled`: a value such as "true" leaves colour on there but picks the
    // unstyled Unicode theme here.
    bool unstyled = no_color && *no_color != "0";
    return ReportRenderer(unstyled ? Theme::unicode_plain() : Theme::unicode_colored());
  }
  return ReportRenderer(Theme::ascii_colored());
}

void ReportEmitter::emit(const Diagnostic& diagnostic) {
  // Tested before drawing, so the report that crosses the limit is still written whole and the
  // total can exceed it.
  if (rendered_bytes_.load() >= kMaxRenderedBytes) {
    omitted_.fetch_add(1);
    return;
  }
  // Keeping the address is sound although the renderer is a temporary, because its theme is one of
  // the statics above.
  std::call_once(chosen_, [&] { theme_ = &to_report_renderer(color_).theme(); });
  std::string report = ReportRenderer(*theme_).render(diagnostic, *registry_, skip_filename_);
  rendered_bytes_.fetch_add(report.size());
  writer_.write(report);
}

}  // namespace kuv::util
