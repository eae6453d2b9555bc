#include "kuv_transforms/component_case.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kuv_transforms::component {

namespace {

enum class GraphemeKind : uint8_t { Separator, Upper, Lower, Digit, Other };

struct Grapheme {
  int32_t start;  // UTF-16 offsets into the converted text
  int32_t end;
  GraphemeKind kind;
};

// Upper when the grapheme is its own upper-case mapping but not its own
// lower-case one, lower the other way round; graphemes without case (marks
// alone, symbols, most scripts) are neither.
GraphemeKind classify(const icu::UnicodeString& g) {
  if (g.length() == 1) {
    const char16_t c = g.charAt(0);
    if (c == u'_' || c == u'-' || c == u' ') return GraphemeKind::Separator;
    if (c >= u'0' && c <= u'9') return GraphemeKind::Digit;
  }
  icu::UnicodeString upper(g);
  upper.toUpper(icu::Locale::getRoot());
  icu::UnicodeString lower(g);
  lower.toLower(icu::Locale::getRoot());
  if (g == upper && g != lower) return GraphemeKind::Upper;
  if (g == lower && g != upper) return GraphemeKind::Lower;
  return GraphemeKind::Other;
}

// Whether a word ends between graphemes i - 1 and i (neither a separator).
bool is_boundary(const std::vector<Grapheme>& gs, size_t i) {
  const GraphemeKind a = gs[i - 1].kind;
  const GraphemeKind b = gs[i].kind;
  using K = GraphemeKind;
  if (a == K::Lower && b == K::Upper) return true;
  if (a == K::Upper && b == K::Digit) return true;
  if (a == K::Digit && (b == K::Upper || b == K::Lower)) return true;
  if (a == K::Lower && b == K::Digit) return true;
  // The last capital of a run starts the word that the lowercase continues.
  return a == K::Upper && b == K::Upper && i + 1 < gs.size() && gs[i + 1].kind == K::Lower;
}

}  // namespace

kuv_common::Result<std::string> to_upper_camel_case(std::string_view text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || it == nullptr) {
    return kuv_common::fail(std::string("no grapheme segmentation (") + u_errorName(status) + ")");
  }
  it->setText(u);

  std::vector<Grapheme> graphemes;
  for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE;
       start = end, end = it->next()) {
    graphemes.push_back(Grapheme{start, end, classify(u.tempSubStringBetween(start, end))});
  }

  std::string out;
  // Appends the word of graphemes [first, last): its first grapheme upper-
  // cased, the rest lower-cased as one text (so that context-dependent
  // mappings such as the final sigma see the whole word).
  auto append_word = [&](size_t first, size_t last) {
    if (first == last) return;
    icu::UnicodeString head = u.tempSubStringBetween(graphemes[first].start, graphemes[first].end);
    head.toUpper(icu::Locale::getRoot());
    icu::UnicodeString tail = u.tempSubStringBetween(graphemes[first].end, graphemes[last - 1].end);
    tail.toLower(icu::Locale::getRoot());
    head.append(tail).toUTF8String(out);
  };

  size_t word_start = 0;
  for (size_t i = 0; i < graphemes.size(); ++i) {
    if (graphemes[i].kind == GraphemeKind::Separator) {
      append_word(word_start, i);
      word_start = i + 1;
    } else if (i > word_start && is_boundary(graphemes, i)) {
      append_word(word_start, i);
      word_start = i;
    }
  }
  append_word(word_start, graphemes.size());
  return out;
}

std::string upper_case_first(std::string_view text) {
  if (text.empty()) return {};
  int32_t end = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), end, static_cast<int32_t>(text.size()), c);
  if (c < 0) return std::string(text);  // not UTF-8: nothing to map
  icu::UnicodeString head(c);
  head.toUpper(icu::Locale::getRoot());
  std::string out;
  head.toUTF8String(out);
  out.append(text.substr(static_cast<size_t>(end)));
  return out;
}

}  // namespace kuv_transforms::component
