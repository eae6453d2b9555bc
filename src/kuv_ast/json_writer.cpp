#include "kuv_ast/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "kuv_common/number_text.hpp"

namespace kuv_ast::detail {

namespace {

// The two digits of every number below 100.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* write_u32(char* p, uint32_t v) {
  unsigned n = 1;
  if (v >= 100000) {
    n = v >= 10000000 ? (v >= 1000000000 ? 10 : v >= 100000000 ? 9 : 8) : (v >= 1000000 ? 7 : 6);
  } else {
    n = v >= 1000 ? (v >= 10000 ? 5 : 4) : (v >= 100 ? 3 : v >= 10 ? 2 : 1);
  }
  char* end = p + n;
  char* q = end;
  while (v >= 100) {
    q -= 2;
    std::memcpy(q, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    std::memcpy(q - 2, kPairs + 2 * v, 2);
  } else {
    q[-1] = static_cast<char>('0' + v);
  }
  return end;
}

template <size_t N>
char* put_literal(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}

// What a string byte asks of the escaper: 0 to be copied as it is, else its
// escape's second character ('u' for the \u00XX form).
constexpr auto kEscape = [] {
  struct Table {
    char code[256] = {};
  } t;
  for (int c = 0; c < 0x20; ++c) t.code[c] = 'u';
  t.code['\b'] = 'b';
  t.code['\t'] = 't';
  t.code['\n'] = 'n';
  t.code['\f'] = 'f';
  t.code['\r'] = 'r';
  t.code['"'] = '"';
  t.code['\\'] = '\\';
  return t;
}();

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

// Whether any of the eight bytes is a control character, a quote or a
// backslash. Exact as to whether there is one, not as to where.
inline bool needs_escape(uint64_t w) {
  const uint64_t below_space = (w - kOnes * 0x20) & ~w;
  const uint64_t q = w ^ (kOnes * '"');
  const uint64_t quote = (q - kOnes) & ~q;
  const uint64_t b = w ^ (kOnes * '\\');
  const uint64_t backslash = (b - kOnes) & ~b;
  return ((below_space | quote | backslash) & kHighs) != 0;
}

}  // namespace

JsonWriter::JsonWriter(std::string& out) : out_(out), base_(out.size()) {
  // The whole capacity is the room to write in; the length is set when the
  // writer is done.
  const size_t capacity = std::max(out.capacity(), base_ + 256);
  out.resize_and_overwrite(capacity, [](char*, size_t n) { return n; });
  begin_ = out.data();
  pos_ = begin_ + base_;
  end_ = begin_ + out.size();
}

void JsonWriter::grow(size_t n) {
  const size_t used = written();
  const size_t wanted = std::max(used + n, 2 * out_.size());
  out_.resize(used);  // only the written part is carried over
  out_.resize_and_overwrite(wanted, [](char*, size_t m) { return m; });
  begin_ = out_.data();
  pos_ = begin_ + used;
  end_ = begin_ + out_.size();
}

void JsonWriter::commit() {
  if (committed_) return;
  committed_ = true;
  out_.resize(written());
}

void JsonWriter::span(const kuv_common::SourceSpan& s) {
  char* p = room(sizeof "{\"start\":,\"end\":,\"ctxt\":}" + 3 * 10);
  p = put_literal(p, "{\"start\":");
  p = write_u32(p, s.lo.value);
  p = put_literal(p, ",\"end\":");
  p = write_u32(p, s.hi.value);
  p = put_literal(p, ",\"ctxt\":");
  p = write_u32(p, s.ctxt.value);
  *p++ = '}';
  pos_ = p;
}

void JsonWriter::string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Room for the longest escape, six bytes for one, is made a piece at a
  // time, so that a long string does not ask for six times its length.
  constexpr size_t kPiece = 4096;
  put('"');
  uint64_t high = 0;
  for (size_t at = 0; at < text.size(); at += kPiece) {
    const char* s = text.data() + at;
    const size_t n = std::min(kPiece, text.size() - at);
    char* p = room(n * 6 + 1);
    size_t i = 0;
    // Runs without escapes go eight bytes a step.
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if (needs_escape(w)) break;
      high |= w;
      std::memcpy(p, &w, 8);
      p += 8;
    }
    for (; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const char code = kEscape.code[c];
      high |= c;
      if (code == 0) [[likely]] {
        *p++ = static_cast<char>(c);
      } else if (code != 'u') {
        p[0] = '\\';
        p[1] = code;
        p += 2;
      } else {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        std::memcpy(p, esc, 6);
        p += 6;
      }
    }
    pos_ = p;
  }
  put('"');
  high_bits_ |= static_cast<uint8_t>((high & kHighs) != 0 ? 0x80 : 0);
}

char* JsonWriter::write_number(double value, char* p) {
  if (!std::isfinite(value)) return put_literal(p, "null");
  // Whole numbers of up to ten digits, the usual literals, print as they are.
  if (value >= 1 && value <= 4294967295.0) {
    const auto whole = static_cast<uint32_t>(value);
    if (static_cast<double>(whole) == value) return put_literal(write_u32(p, whole), ".0");
  }
  const kuv_common::ShortestDigits d = kuv_common::shortest_digits(value);
  if (d.negative) *p++ = '-';
  if (value == 0) return put_literal(p, "0.0");
  // The value is 0.d1...dn times ten to the power `point`.
  const char* digits = d.digits;
  const int n = d.count;
  const int point = d.point;
  auto copy = [&](const char* from, int count) {
    std::memcpy(p, from, static_cast<size_t>(count));
    p += count;
  };
  if (point >= n && point <= 16) {
    copy(digits, n);
    std::memset(p, '0', static_cast<size_t>(point - n));
    p += point - n;
    p = put_literal(p, ".0");
  } else if (point > 0 && point <= 16) {
    copy(digits, point);
    *p++ = '.';
    copy(digits + point, n - point);
  } else if (point > -5 && point <= 0) {
    p = put_literal(p, "0.");
    std::memset(p, '0', static_cast<size_t>(-point));
    p += -point;
    copy(digits, n);
  } else {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      copy(digits + 1, n - 1);
    }
    *p++ = 'e';
    p = std::to_chars(p, p + 8, point - 1).ptr;
  }
  return p;
}

void JsonWriter::format_number(double value, std::string& out) {
  char buf[kMaxNumberBytes];
  out.append(buf, write_number(value, buf));
}

void JsonWriter::number(double value) { pos_ = write_number(value, room(kMaxNumberBytes)); }

void JsonWriter::big_int(const kuv_common::BigIntValue& value) {
  raw(value.is_zero() ? std::string_view("[0,[") : value.is_negative() ? "[-1,[" : "[1,[");
  const std::vector<uint32_t> digits = value.to_u32_digits();
  for (size_t i = 0; i < digits.size(); ++i) {
    char* p = room(11);
    if (i) *p++ = ',';
    pos_ = write_u32(p, digits[i]);
  }
  raw("]]");
}

void JsonWriter::defer(const void* node, DeferFn write) {
  holes_.push_back(Hole{written(), node, write});
}

void JsonWriter::finish() {
  if (holes_.empty()) {
    commit();
    return;
  }
  const size_t root_end = written();
  const size_t root_holes = holes_.size();
  // Each hole's text goes into a region of its own at the end of the buffer;
  // holes made while writing it belong to that region, in position order.
  for (size_t h = 0; h < holes_.size(); ++h) {
    const void* node = holes_[h].node;
    DeferFn write = holes_[h].write;
    const size_t begin = written();
    const size_t first = holes_.size();
    depth_ = 0;
    write(*this, node);
    holes_[h].begin = begin;
    holes_[h].end = written();
    holes_[h].first_child = first;
    holes_[h].last_child = holes_.size();
  }
  commit();
  std::string doc;
  doc.reserve(out_.size());
  doc.append(out_, 0, base_);
  struct Frame {
    size_t cursor, end, next, last;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{base_, root_end, 0, root_holes});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.last) {
      const Hole& h = holes_[f.next++];
      doc.append(out_, f.cursor, h.pos - f.cursor);
      f.cursor = h.pos;
      const Frame child{h.begin, h.end, h.first_child, h.last_child};
      stack.push_back(child);
    } else {
      doc.append(out_, f.cursor, f.end - f.cursor);
      stack.pop_back();
    }
  }
  out_.swap(doc);
  holes_.clear();
}

}  // namespace kuv_ast::detail
