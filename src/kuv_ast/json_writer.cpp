#include "kuv_ast/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kuv_ast::detail {

namespace {

void append_u32(std::string& out, uint32_t v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

void JsonWriter::string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_.push_back('"');
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out_.append("\\\"");
        break;
      case '\\':
        out_.append("\\\\");
        break;
      case 0x08:
        out_.append("\\b");
        break;
      case 0x09:
        out_.append("\\t");
        break;
      case 0x0A:
        out_.append("\\n");
        break;
      case 0x0C:
        out_.append("\\f");
        break;
      case 0x0D:
        out_.append("\\r");
        break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out_.append(esc, 6);
      }
    }
  }
  out_.append(text.data() + run, text.size() - run);
  out_.push_back('"');
}

void JsonWriter::span(const kuv_common::SourceSpan& s) {
  out_.append("{\"start\":");
  append_u32(out_, s.lo.value);
  out_.append(",\"end\":");
  append_u32(out_, s.hi.value);
  out_.append(",\"ctxt\":");
  append_u32(out_, s.ctxt.value);
  out_.push_back('}');
}

void JsonWriter::format_number(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  if (std::signbit(value)) out.push_back('-');
  if (value == 0) {
    out.append("0.0");
    return;
  }
  // The shortest scientific form gives the digits d1.d2...dn and exponent e;
  // the value is 0.d1...dn times ten to the power p = e + 1.
  char sci[40];
  auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  char digits[24];
  int n = 0;
  const char* p = sci;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && n < static_cast<int>(sizeof digits)) digits[n++] = *p;
  }
  int exp10 = 0;
  if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exp10);
  while (n > 1 && digits[n - 1] == '0') --n;
  const int point = exp10 + 1;
  if (point >= n && point <= 16) {
    out.append(digits, n);
    out.append(static_cast<size_t>(point - n), '0');
    out.append(".0");
  } else if (point > 0 && point <= 16) {
    out.append(digits, point);
    out.push_back('.');
    out.append(digits + point, n - point);
  } else if (point > -5 && point <= 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-point), '0');
    out.append(digits, n);
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits + 1, n - 1);
    }
    out.push_back('e');
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, point - 1);
    out.append(buf, r.ptr);
  }
}

void JsonWriter::number(double value) { format_number(value, out_); }

void JsonWriter::big_int(const kuv_common::BigIntValue& value) {
  out_.push_back('[');
  out_.append(value.is_zero() ? "0" : value.is_negative() ? "-1" : "1");
  out_.append(",[");
  const std::vector<uint32_t> digits = value.to_u32_digits();
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i) out_.push_back(',');
    append_u32(out_, digits[i]);
  }
  out_.append("]]");
}

void JsonWriter::defer(const void* node, DeferFn write) {
  holes_.push_back(Hole{out_.size(), node, write});
}

void JsonWriter::finish() {
  if (holes_.empty()) return;
  const size_t root_end = out_.size();
  const size_t root_holes = holes_.size();
  // Each hole's text goes into a region of its own at the end of the buffer;
  // holes made while writing it belong to that region, in position order.
  for (size_t h = 0; h < holes_.size(); ++h) {
    const void* node = holes_[h].node;
    DeferFn write = holes_[h].write;
    const size_t begin = out_.size();
    const size_t first = holes_.size();
    depth_ = 0;
    write(*this, node);
    holes_[h].begin = begin;
    holes_[h].end = out_.size();
    holes_[h].first_child = first;
    holes_[h].last_child = holes_.size();
  }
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
