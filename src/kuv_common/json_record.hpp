// Reading plain records from JSON text: the options of every request and the
// fields of package.json that module resolution reads.
//
// The reader is written by hand rather than over a general JSON library
// because its failure messages and positions are part of the interface:
// build tools match on them, and they must name the record and field type
// that was expected ("invalid type: integer `1`, expected a string at line 1
// column 10", "duplicate field `main` at line 3 column 8").
//
// A record is a struct with a name for messages and a list of fields:
//
//   struct R {
//     std::optional<std::string> main;
//     static constexpr std::string_view kName = "struct R";
//     static constexpr auto fields() {
//       return std::tuple{kuv_common::RecordField<&R::main>{"main"}};
//     }
//   };
//
// It reads from an object (keys match exactly after unescaping, unknown keys
// are skipped whatever they hold, a known key given twice fails) or from an
// array whose elements fill the fields in order. Field types: bool,
// std::string, std::optional of a field type (null leaves it empty), a list
// of interned strings, a nested record, an object read as a list of
// (key, value) members in text order, and untagged alternatives.
//
// Untagged alternatives hold one of several field types and record which one
// the value had, trying them in order:
//
//   struct StringOrBool {
//     std::variant<std::string, bool> value;
//     static constexpr std::string_view kUntaggedName = "untagged enum StringOrBool";
//   };
//
// The value must first be well-formed JSON (a syntax error inside it is
// reported as such); when no alternative takes it, the failure is "data did
// not match any variant of " + kUntaggedName, placed just past the value.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_common/interned_str.hpp"

namespace kuv_common {

// A field of a record: its JSON key and where it is stored.
template <auto Member>
struct RecordField {
  std::string_view key;
};

// A failure to read a record: the message already ends with
// " at line L column C".
struct RecordError {
  std::string message;
};

// What may follow the top-level value. The request options never looked
// past it; a package.json is a whole file and holds nothing else.
enum class TrailingText { Ignore, Reject };

// Values nested deeper than this fail the read instead of exhausting the
// worker's stack.
inline constexpr int kMaxJsonRecordDepth = 256;

namespace json_record_detail {

// A failure before the position is known in line/column form: `consumed` is
// the number of bytes of the text read when the failure was found, the
// offending byte included.
struct Fail {
  std::string message;
  size_t consumed;
};

template <typename T>
using Read = std::expected<T, Fail>;

// What stands at the start of a value. Scalars are read whole; arrays and
// objects are only looked at, so that a caller can read them its own way.
struct Head {
  enum Kind { Null, Bool, Integer, Float, String, Array, Object } kind;
  bool boolean = false;
  std::string text;  // the decoded string, or the number's display text
};

template <typename T>
concept Record = requires {
  T::fields();
  T::kName;
};

template <typename T>
concept Untagged = requires(T t) {
  T::kUntaggedName;
  std::variant_size<decltype(t.value)>::value;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  template <typename R>
  Read<R> read_top(TrailingText trailing) {
    R record;
    if (auto r = read_record(record, 0); !r) return std::unexpected(r.error());
    if (trailing == TrailingText::Reject) {
      skip_ws();
      if (peek() != -1) return at_byte("trailing characters");
    }
    return record;
  }

 private:
  int peek() const { return pos_ < t_.size() ? static_cast<unsigned char>(t_[pos_]) : -1; }
  void skip_ws();

  // A failure at the byte under the cursor (consumed with it).
  std::unexpected<Fail> at_byte(std::string msg) const {
    return std::unexpected(Fail{std::move(msg), pos_ + 1});
  }
  std::unexpected<Fail> at_eof(std::string msg) const {
    return std::unexpected(Fail{std::move(msg), t_.size()});
  }
  std::unexpected<Fail> mismatch(const Head& found, std::string_view wanted, size_t consumed) const;
  // A mismatch for the head just read: a scalar is positioned at its last
  // byte, an array or object at the byte before its bracket.
  std::unexpected<Fail> mismatch_here(const Head& head, std::string_view wanted) const {
    return mismatch(head, wanted, pos_);
  }

  // Reads a scalar whole, or stops in front of `[` or `{`.
  Read<Head> read_head();
  Read<Head> read_ident(std::string_view word, Head value);
  bool digit_here() const {
    int c = peek();
    return c >= '0' && c <= '9';
  }
  Read<Head> read_number();
  Read<uint32_t> read_hex4();
  // After the opening quote; leaves the cursor after the closing quote.
  Read<bool> read_string_body(std::string& out);

  Read<bool> enter(int depth) const {
    if (depth >= kMaxJsonRecordDepth) return at_byte("recursion limit exceeded");
    return true;
  }

  // Reads and discards any value, as for an unrecognised key.
  Read<bool> skip_value(int depth);

  // The elements of an array after its `[`; `element` reads one. `full`
  // answers, after a comma, whether the array has had all the elements it
  // may hold (a record's positional form holds one per field).
  template <typename F, typename Full>
  Read<bool> read_list(F&& element, Full&& full) {
    skip_ws();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    if (peek() == -1) return at_eof("EOF while parsing a list");
    for (;;) {
      if (auto r = element(); !r) return r;
      skip_ws();
      int c = peek();
      if (c == -1) return at_eof("EOF while parsing a list");
      if (c == ']') {
        ++pos_;
        return true;
      }
      if (c != ',') return at_byte("expected `,` or `]`");
      ++pos_;
      skip_ws();
      if (peek() == ']') return at_byte("trailing comma");
      if (peek() == -1) return at_eof("EOF while parsing a value");
      if (full()) return at_byte("trailing characters");
    }
  }

  template <typename F>
  Read<bool> read_list(F&& element) {
    return read_list(std::forward<F>(element), [] { return false; });
  }

  // The members of an object after its `{`; `member` reads the value of the
  // member whose decoded key and key end it is given.
  template <typename F>
  Read<bool> read_members(F&& member) {
    skip_ws();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      int c = peek();
      if (c == -1) return at_eof("EOF while parsing an object");
      if (c != '"') return at_byte("key must be a string");
      ++pos_;
      std::string key;
      if (auto r = read_string_body(key); !r) return r;
      size_t key_end = pos_;
      skip_ws();
      c = peek();
      if (c == -1) return at_eof("EOF while parsing an object");
      if (c != ':') return at_byte("expected `:`");
      ++pos_;
      if (auto r = member(key, key_end); !r) return r;
      skip_ws();
      c = peek();
      if (c == -1) return at_eof("EOF while parsing an object");
      if (c == '}') {
        ++pos_;
        return true;
      }
      if (c != ',') return at_byte("expected `,` or `}`");
      ++pos_;
      skip_ws();
      if (peek() == '}') return at_byte("trailing comma");
      if (peek() == -1) return at_eof("EOF while parsing a value");
    }
  }

  Read<bool> read_field(bool& out, int depth);
  Read<bool> read_field(std::string& out, int depth);
  Read<bool> read_field(std::vector<InternedStr>& out, int depth);

  template <typename T>
  Read<bool> read_field(std::optional<T>& out, int depth) {
    skip_ws();
    if (peek() == 'n') {
      auto head = read_head();
      if (!head) return std::unexpected(head.error());
      out.reset();
      return true;
    }
    T value{};
    if (auto r = read_field(value, depth); !r) return r;
    out = std::move(value);
    return true;
  }

  // An object as its members in text order; a key given twice is kept twice.
  template <typename T>
  Read<bool> read_field(std::vector<std::pair<std::string, T>>& out, int depth) {
    auto head = read_head();
    if (!head) return std::unexpected(head.error());
    if (head->kind != Head::Object) return mismatch_here(*head, "a map");
    if (auto r = enter(depth); !r) return r;
    ++pos_;
    out.clear();
    return read_members([&](const std::string& key, size_t) -> Read<bool> {
      T value{};
      if (auto r = read_field(value, depth + 1); !r) return r;
      out.emplace_back(key, std::move(value));
      return true;
    });
  }

  template <Untagged T>
  Read<bool> read_field(T& out, int depth) {
    skip_ws();
    const size_t start = pos_;
    if (auto r = skip_value(depth); !r) return r;
    const size_t end = pos_;
    using Variant = decltype(out.value);
    const bool matched = [&]<size_t... I>(std::index_sequence<I...>) {
      return (try_alternative<I>(out.value, start, end, depth) || ...);
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
    pos_ = end;
    if (!matched) {
      return std::unexpected(
          Fail{"data did not match any variant of " + std::string(T::kUntaggedName),
               std::min(end + 1, t_.size())});
    }
    return true;
  }

  // Reads the value at `start` as alternative I; it takes the value only
  // when it reads all of it without failing.
  template <size_t I, typename Variant>
  bool try_alternative(Variant& out, size_t start, size_t end, int depth) {
    pos_ = start;
    std::variant_alternative_t<I, Variant> value{};
    if (!read_field(value, depth) || pos_ != end) return false;
    out.template emplace<I>(std::move(value));
    return true;
  }

  template <Record R>
  Read<bool> read_field(R& out, int depth) {
    return read_record(out, depth + 1);
  }

  template <typename R>
  Read<bool> read_record(R& out, int depth) {
    auto head = read_head();
    if (!head) return std::unexpected(head.error());
    if (head->kind != Head::Array && head->kind != Head::Object)
      return mismatch_here(*head, R::kName);
    if (auto r = enter(depth); !r) return r;
    ++pos_;
    constexpr auto fields = R::fields();
    constexpr size_t count = std::tuple_size_v<decltype(fields)>;

    if (head->kind == Head::Object) {
      std::array<bool, count> seen{};
      return read_members([&](const std::string& key, size_t key_end) -> Read<bool> {
        std::optional<Read<bool>> result;
        size_t index = 0;
        std::apply(
            [&](auto... field) {
              (
                  [&] {
                    if (!result && key == field.key) {
                      if (seen[index]) {
                        result = std::unexpected(Fail{"duplicate field `" + key + "`", key_end});
                      } else {
                        seen[index] = true;
                        result = read_member_value(out, field, depth);
                      }
                    }
                    ++index;
                  }(),
                  ...);
            },
            fields);
        if (!result) return skip_value(depth + 1);
        return *result;
      });
    }

    // Positional form: elements fill the fields in declared order.
    size_t index = 0;
    return read_list(
        [&] {
          std::optional<Read<bool>> result;
          size_t i = 0;
          std::apply(
              [&](auto... field) {
                (
                    [&] {
                      if (i++ == index) result = read_member_value(out, field, depth);
                    }(),
                    ...);
              },
              fields);
          ++index;
          return *result;
        },
        [&] { return index == count; });
  }

  template <typename R, auto Member>
  Read<bool> read_member_value(R& out, RecordField<Member>, int depth) {
    return read_field(out.*Member, depth);
  }

  std::string_view t_;
  size_t pos_ = 0;
};

RecordError locate(std::string_view text, const Fail& fail);

}  // namespace json_record_detail

// Reads the record R from the JSON text.
template <typename R>
std::expected<R, RecordError> read_json_record(std::string_view text,
                                               TrailingText trailing = TrailingText::Ignore) {
  json_record_detail::Reader reader(text);
  auto result = reader.read_top<R>(trailing);
  if (!result) return std::unexpected(json_record_detail::locate(text, result.error()));
  return std::move(*result);
}

}  // namespace kuv_common
