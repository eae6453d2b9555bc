// The text side of the tree's JSON form: one growing buffer, compact output,
// and the shared writers for strings, spans, numbers and big integers. The
// per-node writers are generated from the schema and drive this class.
//
// Deep trees: the node writers recurse, and after a fixed number of nested
// unions a writer records a hole at the current position instead of
// descending. Holes are written after the enclosing text, each into its own
// region at the end of the buffer, and a final loop splices the regions into
// document order. Trees of ordinary depth never create a hole and are written
// in a single pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/big_int.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_common/span.hpp"

namespace kuv_ast::detail {

class JsonWriter {
 public:
  using DeferFn = void (*)(JsonWriter&, const void*);

  explicit JsonWriter(std::string& out) : out_(out), base_(out.size()) {}

  void raw(std::string_view text) { out_.append(text); }
  void put(char c) { out_.push_back(c); }
  void string(std::string_view text) { kuv_common::append_json_string(out_, text); }
  void number(double value);
  void big_int(const kuv_common::BigIntValue& value);
  void span(const kuv_common::SourceSpan& span);

  bool must_defer() const { return depth_ >= kMaxDepth; }
  void defer(const void* node, DeferFn write);

  // Counts one level of nesting for the lifetime of the object.
  class Level {
   public:
    explicit Level(JsonWriter& w) : w_(w) { ++w_.depth_; }
    ~Level() { --w_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    JsonWriter& w_;
  };

  // Writes the deferred holes and puts the document in order.
  void finish();

  // Appends the shortest round-trip text of a finite number in the tree's
  // layout (1.0, 12.34, 0.001, 1e16, 1.5e-7); NaN and infinities are null.
  static void format_number(double value, std::string& out);

 private:
  static constexpr uint32_t kMaxDepth = 1000;

  struct Hole {
    size_t pos;  // where the hole's text belongs in its parent region
    const void* node;
    DeferFn write;
    size_t begin = 0, end = 0;               // the hole's own region
    size_t first_child = 0, last_child = 0;  // holes inside that region
  };

  std::string& out_;
  size_t base_;
  uint32_t depth_ = 0;
  std::vector<Hole> holes_;
};

}  // namespace kuv_ast::detail
