#include "kuv_ast/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "kuv_common/number_text.hpp"

namespace kuv_ast::detail {

namespace {

void append_u32(std::string& out, uint32_t v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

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
  const kuv_common::ShortestDigits d = kuv_common::shortest_digits(value);
  if (d.negative) out.push_back('-');
  if (value == 0) {
    out.append("0.0");
    return;
  }
  // The value is 0.d1...dn times ten to the power `point`.
  const char* digits = d.digits;
  const int n = d.count;
  const int point = d.point;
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
