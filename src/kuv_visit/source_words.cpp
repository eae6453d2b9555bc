#include "kuv_visit/source_words.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kuv_visit {
namespace {

// Whether the `?` at `i` of `p` (`n` bytes) may be a conditional's: in
// valid code that `?` neither follows nor precedes another (an expression
// neither ends nor starts with one), nor precedes `:` (the branch is an
// expression) or a `.` without a digit after it (an optional chain).
bool may_start_branches(const char* p, size_t i, size_t n) {
  if (i > 0 && p[i - 1] == '?') return false;
  if (i + 1 == n) return true;
  const char next = p[i + 1];
  if (next == '?' || next == ':') return false;
  if (next == '.') return i + 2 == n || (p[i + 2] >= '0' && p[i + 2] <= '9');
  return true;
}

bool is_ascii_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// Whether the three-byte `get` or `set` at `i` may be an accessor's keyword.
// A byte beyond ASCII may be white space as well as part of a name, so it
// counts either side.
bool may_be_accessor(const char* p, size_t i, size_t n) {
  if (i > 0 && (is_ascii_name_byte(p[i - 1]) || p[i - 1] == '.')) return false;
  if (i + 3 == n) return true;
  switch (const char next = p[i + 3]; next) {
    case ' ': case '\t': case '\n': case '\r': case '\v': case '\f':
    case '[': case '"': case '\'': case '#': case '/':
      return true;
    default:
      return static_cast<unsigned char>(next) >= 0x80;
  }
}

// Whether the `$` at `i` may start a name. A byte beyond ASCII before it
// may be white space.
bool may_start_name(const char* p, size_t i, size_t /*n*/) {
  return i == 0 || !is_ascii_name_byte(p[i - 1]);
}

// Whether the `for` at `i` may be a loop's keyword.
bool may_start_loop(const char* p, size_t i, size_t n) {
  if (i > 0 && (is_ascii_name_byte(p[i - 1]) || p[i - 1] == '.')) return false;
  size_t at = i + 3;
  while (at < n && (p[at] == ' ' || (p[at] >= '\t' && p[at] <= '\r'))) ++at;
  if (at == n) return true;
  const std::string_view rest(p + at, n - at);
  return rest[0] == '(' || rest[0] == '/' || static_cast<unsigned char>(rest[0]) >= 0x80 ||
         rest.starts_with("await");
}

struct Entry {
  std::string_view text;
  SourceWord word;
  // Where in `text` the pair of bytes stands that the scan stops at: of
  // the word's pairs, the one least frequent in sources (`tc` of `catch`,
  // not `ca` of `case` and `call`), so the scan compares at fewer places.
  size_t anchor = 0;
  // For a word whose text alone does not tell: whether the text at a
  // position counts.
  bool (*counts)(const char* p, size_t i, size_t n) = nullptr;
};

constexpr Entry kWords[] = {
    {"~", SourceWord::Tilde},
    {"switch", SourceWord::Switch},
    {"catch", SourceWord::Catch, 2},
    {"enum", SourceWord::Enum, 1},
    {"$watch", SourceWord::Watch},
    {"KUVCo", SourceWord::ComponentBase},
    {"Date", SourceWord::Date},
    {"Boolean", SourceWord::Boolean},
    {"Number", SourceWord::Number},
    {"Error", SourceWord::Error},
    {"Set", SourceWord::Set},
    {"null", SourceWord::Null},
    {"<<=", SourceWord::BitwiseAssign},
    {">>=", SourceWord::BitwiseAssign, 1},
    {"|=", SourceWord::BitwiseAssign},
    {"^=", SourceWord::BitwiseAssign},
    {"&=", SourceWord::BitwiseAssign},
    {"?", SourceWord::Question, 0, may_start_branches},
    {"super", SourceWord::Super, 1},
    {"static", SourceWord::Static, 4},
    {"implements", SourceWord::Implements, 2},
    {"Promise", SourceWord::Promise},
    {"class", SourceWord::Class},
    {"async", SourceWord::Async, 2},
    {"Array", SourceWord::Array},
    {"get", SourceWord::Accessor, 0, may_be_accessor},
    {"set", SourceWord::Accessor, 1, may_be_accessor},
    {"for", SourceWord::For, 0, may_start_loop},
    {"$", SourceWord::Dollar, 0, may_start_name},
};
static_assert(std::ranges::all_of(kWords, [](const Entry& e) {
  return e.anchor + std::min<size_t>(e.text.size(), 2) <= e.text.size();
}));
// The scan keeps one bit per entry.
static_assert(std::size(kWords) <= 32);

// For each entry, the bits of every entry of its word: once one text of a
// word is found, the word's other texts need no look.
constexpr std::array<uint32_t, std::size(kWords)> kSameWord = [] {
  std::array<uint32_t, std::size(kWords)> masks{};
  for (size_t k = 0; k < std::size(kWords); ++k) {
    for (size_t j = 0; j < std::size(kWords); ++j) {
      if (kWords[j].word == kWords[k].word) masks[k] |= 1u << j;
    }
  }
  return masks;
}();

// For each byte, the entries whose anchor starts with it: where a pair is
// found, only those are compared.
constexpr std::array<uint32_t, 256> kByAnchor = [] {
  std::array<uint32_t, 256> masks{};
  for (size_t k = 0; k < std::size(kWords); ++k) {
    masks[static_cast<unsigned char>(kWords[k].text[kWords[k].anchor])] |= 1u << k;
  }
  return masks;
}();

// Every word's anchor (but a one-byte word's) and every escape that may
// spell a character of a name (a backslash before `u`, `x` or an octal
// digit) is a pair of bytes of this set: one pass over the text tests each
// pair against it, and compares words only at the rare pairs it holds. A
// one-byte word stands for every pair it starts.
constexpr size_t kPairs = size_t{1} << 16;
constexpr unsigned pair(unsigned char first, unsigned char second) {
  return first | (unsigned{second} << 8);
}
constexpr std::array<uint64_t, kPairs / 64> kStarts = [] {
  std::array<uint64_t, kPairs / 64> bits{};
  const auto add = [&bits](unsigned p) { bits[p >> 6] |= uint64_t{1} << (p & 63); };
  for (const Entry& e : kWords) {
    const auto first = static_cast<unsigned char>(e.text[e.anchor]);
    if (e.text.size() == 1) {
      for (unsigned second = 0; second < 256; ++second) {
        add(pair(first, static_cast<unsigned char>(second)));
      }
    } else {
      add(pair(first, static_cast<unsigned char>(e.text[e.anchor + 1])));
    }
  }
  for (const char escape : std::string_view("ux01234567")) {
    add(pair('\\', static_cast<unsigned char>(escape)));
  }
  return bits;
}();

// The bits of kWords among `wanted` held by `text`, or every wanted bit
// when an escape may hide one.
uint32_t scan(std::string_view text, uint32_t wanted) {
  const char* p = text.data();
  const size_t n = text.size();
  uint32_t found = 0;
  const auto check = [&](size_t i) {
    for (uint32_t left = wanted & ~found & kByAnchor[static_cast<unsigned char>(p[i])];
         left != 0; left &= left - 1) {
      const auto k = static_cast<size_t>(std::countr_zero(left));
      const std::string_view word = kWords[k].text;
      if (i < kWords[k].anchor) continue;
      const size_t start = i - kWords[k].anchor;
      if (n - start >= word.size() && std::memcmp(p + start, word.data(), word.size()) == 0 &&
          (kWords[k].counts == nullptr || kWords[k].counts(p, start, n))) {
        found |= kSameWord[k] & wanted;
      }
    }
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    const unsigned at = pair(static_cast<unsigned char>(p[i]), static_cast<unsigned char>(p[i + 1]));
    if (((kStarts[at >> 6] >> (at & 63)) & 1) == 0) continue;
    // Of the pairs that start with a backslash, the set holds escapes only.
    if (p[i] == '\\') return wanted;
    check(i);
    if (found == wanted) return found;
  }
  // The last byte starts no pair: only a one-byte word can stand there.
  if (n > 0) check(n - 1);
  return found;
}

}  // namespace

SourceWords SourceWords::of(std::string_view source,
                            const std::vector<kuv_common::InternedStr>& names,
                            std::span<const SourceWord> wanted) {
  if (EveryWordHeld::active()) return SourceWords();
  uint32_t want = 0;
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if (wanted.empty() || std::ranges::find(wanted, kWords[i].word) != wanted.end()) {
      want |= 1u << i;
    }
  }
  uint32_t found = scan(source, want);
  for (const kuv_common::InternedStr& name : names) found |= scan(name.view(), want);
  // A word not looked for may be there.
  found |= ~want;
  SourceWords words;
  words.known_ = true;
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if ((found & (1u << i)) != 0) words.held_ |= 1u << static_cast<unsigned>(kWords[i].word);
  }
  return words;
}

std::vector<SourceWord> SourceWords::held() const {
  std::vector<SourceWord> out;
  for (unsigned i = 0; i <= static_cast<unsigned>(SourceWord::Dollar); ++i) {
    if (may_hold(static_cast<SourceWord>(i))) out.push_back(static_cast<SourceWord>(i));
  }
  return out;
}

namespace {
thread_local bool every_word_held = false;
}  // namespace

EveryWordHeld::EveryWordHeld() : previous_(every_word_held) { every_word_held = true; }
EveryWordHeld::~EveryWordHeld() { every_word_held = previous_; }
bool EveryWordHeld::active() { return every_word_held; }

}  // namespace kuv_visit
