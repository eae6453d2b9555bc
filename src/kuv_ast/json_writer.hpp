// The text side of the tree's JSON form: one growing buffer, compact output,
// and the shared writers for strings, spans, numbers and big integers. The
// per-node writers are generated from the schema and drive this class.
//
// The writer works on the output string's whole capacity through a cursor:
// each write, or run of writes between two children of a node, checks the
// room left once and then stores its bytes directly, instead of going
// through the string's own append and its bookkeeping per piece. The string is given its final
// length when the writer finishes. Results run to tens of megabytes, written a few bytes at a time.
//
// Deep trees: the node writers recurse, and once they have taken a fixed
// amount of stack below where the writer started, a union's writer records a
// hole at the current position instead of descending. Holes are written
// after the enclosing text, each into its own region at the end of the
// buffer, and a final loop splices the regions into document order. Trees of
// ordinary depth never create a hole and are written in a single pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/big_int.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_common/span.hpp"

// Reads past a string's end, though never past its page, are errors to an
// address checker, and to a race checker a read of freed memory when the
// bytes after the string belong to a freed block: such builds read strings
// exactly.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KUV_JSON_EXACT_READS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define KUV_JSON_EXACT_READS 1
#endif
#endif

namespace kuv_ast {

struct Module;

// What the writer saw of the text it wrote.
struct JsonTextInfo {
  // No byte of the text is above 0x7F (every string in the tree was ASCII).
  bool ascii = true;
};

// Memory for the writer other than a string's: the owner gives room as the
// text grows and learns its final length, so that it can keep the text in
// memory of its own choosing (and hand it on without a copy).
class JsonOutput {
 public:
  // Memory of at least `wanted` bytes whose first `kept` bytes are those of
  // the memory given before (there are none the first time); sets
  // `capacity` to how many bytes it holds.
  virtual char* grow(size_t kept, size_t wanted, size_t& capacity) = 0;
  // The text is complete and takes the first `size` bytes.
  virtual void finish(size_t size) = 0;

 protected:
  ~JsonOutput() = default;
};

// The module's JSON form appended to `out` (as `serialize` does), or
// written into `out`'s memory, and what is known of the text without
// reading it again.
JsonTextInfo serialize_module(const Module& module, std::string& out);
JsonTextInfo serialize_module(const Module& module, JsonOutput& out);

}  // namespace kuv_ast

namespace kuv_ast::detail {

class JsonWriter {
 public:
  using DeferFn = char* (*)(JsonWriter&, char*, const void*);

  // Appends to `out`, or writes into `out`'s memory; the text is complete
  // once finish() has run.
  explicit JsonWriter(std::string& out);
  explicit JsonWriter(JsonOutput& out);
  // Tells the output its length if finish() did not (an exception while
  // writing leaves the part written so far).
  ~JsonWriter() { commit(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // The small writers are forced inline: callers pass constant text, whose
  // copy then becomes a few stores.
  [[gnu::always_inline]] void raw(std::string_view text) {
    char* p = room(text.size());
    std::memcpy(p, text.data(), text.size());
    pos_ = p + text.size();
  }
  void string(std::string_view text) { pos_ = put_string(room(kStringRoom), text, 0); }

  // Runs of writes under one room check. The generated node writers take
  // the cursor and return its new place, so that it stays in a register
  // from one writer to the next rather than in the writer's fields. They
  // write the text between two children (constant keys and heads, spans,
  // flags, names) as runs: reserve() makes room for the run's longest text
  // at once, and each put_* writes at the cursor and returns its new place
  // without checking. cursor() and release() take the cursor from the
  // writer and hand it back around a whole tree.
  //
  // Room a run may take past its text for a put_* that stores a whole block
  // (a token's sixteen bytes). Every writer returns with at least this much
  // room behind the cursor (its last run asked for it, or null(), defer()
  // and big_int() make it), so a list's comma between two items needs no
  // check of its own.
  static constexpr size_t kRunSlack = 16;
  // The longest text of each put_*.
  static constexpr size_t kSpanHeadRoom = 9;        // {"start":
  static constexpr size_t kSpanRoom = 3 * 10 + 16;  // the rest: numbers, keys, '}'
  static constexpr size_t kStringRoom = 32 + 2;     // quoted, up to the short form
  static constexpr size_t kNumberRoom = 32;
  static constexpr size_t kTokenRoom = 16;

  // The room a run may ask for, slack included. Away from the end of the
  // memory the check is one comparison with a bound kept that far before
  // it; near the end, the room is measured.
  static constexpr size_t kRoomAhead = 256;

  char* cursor() const { return pos_; }
  template <size_t N>
  [[gnu::always_inline]] char* reserve(char* p) {
    static_assert(N + kRunSlack <= kRoomAhead, "a run longer than kRoomAhead allows");
    if (p > limit_) [[unlikely]]
      return reserve_near_end(p, N + kRunSlack);
    return p;
  }
  void release(char* p) { pos_ = p; }

  // `null` for a missing value (an empty box or optional, a union holding
  // none of its variants); out of line, so that the writers that may need
  // it keep no frame for it.
  [[gnu::noinline, gnu::cold]] char* null(char* p);
  char* big_int(char* p, const kuv_common::BigIntValue& value);

  template <size_t N>
  [[gnu::always_inline]] static char* put_text(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
  }
  // A constant text of `Size` bytes given padded with zeros to whole blocks
  // of sixteen, all stored: fewer stores than the text's own length would
  // take. The padding lies within the run's slack and is overwritten by the
  // text after it.
  template <size_t Size, size_t N>
  [[gnu::always_inline]] static char* put_text_padded(char* p, const char (&text)[N]) {
    static_assert((N - 1) % 16 == 0 && N - 1 >= Size && N - 1 - Size < kRunSlack);
    std::memcpy(p, text, N - 1);
    return p + Size;
  }
  // An enumeration's JSON text, stored as one sixteen-byte block.
  struct Token {
    char text[kTokenRoom];
    size_t size;
  };
  [[gnu::always_inline]] static char* put_token(char* p, const Token& token) {
    std::memcpy(p, token.text, kTokenRoom);
    return p + token.size;
  }
  // A span's text after `{"start":`: the numbers, the other keys and `}`.
  static char* put_span_tail(char* p, const kuv_common::SourceSpan& span);
  static char* put_number(char* p, double value);
  // A string's escaped text, without its quotes (the generated writers
  // have them in the constant texts around it). Short strings without
  // escapes are stored within kStringRoom; for others room is made as they
  // are written, and `after` bytes of room are made again behind them for
  // the rest of the run (the cursor returned is then the writer's new one).
  //
  // Most strings are names of up to sixteen bytes: those are read as one
  // block of sixteen, checked and stored whole, here in the caller. The
  // block may run past the text's end into bytes that are not the string's,
  // which are never used; it is read only where it stays within the page of
  // the text's first byte, so it cannot fault. Builds that check every read
  // against its object's bounds take the general path.
  [[gnu::always_inline]] char* put_string_body(char* p, std::string_view text, size_t after) {
#if defined(__SSE2__) && !defined(KUV_JSON_EXACT_READS)
    const size_t n = text.size();
    const auto at = reinterpret_cast<uintptr_t>(text.data());
    if (n - 1 < 16 && (at & (kPageSize - 1)) <= kPageSize - 16) [[likely]] {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
      const unsigned bytes = kFirstBytes[n];
      const unsigned escapes = kuv_common::json_escape_mask(block) & bytes;
      high_mask_ |= static_cast<unsigned>(_mm_movemask_epi8(block)) & bytes;
      if (escapes == 0) [[likely]] {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block);
        return p + n;
      }
      return escaped_block(p, block, n, escapes, after);
    }
#endif
    return put_string_body_exact(p, text, after);
  }
  // The bits of a block's first n bytes, for n up to sixteen: one load in
  // place of a shift and a subtraction.
  static constexpr auto kFirstBytes = [] {
    std::array<uint16_t, 17> bits{};
    for (size_t n = 0; n <= 16; ++n) bits[n] = static_cast<uint16_t>((uint32_t{1} << n) - 1);
    return bits;
  }();
  // The same with its quotes.
  [[gnu::always_inline]] char* put_string(char* p, std::string_view text, size_t after) {
    *p = '"';
    p = put_string_body(p + 1, text, after + 1);
    *p = '"';
    return p + 1;
  }

  // Asks for the memory just below a node or a list's array before the
  // writer reads it. A tree is built children first, and a node is boxed
  // (a list's array sized) after the nodes it holds, by one cursor moving
  // up through its thread's region; so what the writer reads after a node
  // mostly lies in the few hundred bytes below it, and on a tree that has
  // left the caches each of those reads would otherwise wait in turn. A
  // prefetch never faults: an address outside the tree costs only the
  // instruction.
  [[gnu::always_inline]] static void prefetch_below(const void* node) {
    const auto at = reinterpret_cast<uintptr_t>(node);
    for (uintptr_t k = 1; k <= kPrefetchLines; ++k)
      __builtin_prefetch(reinterpret_cast<const void*>(at - 64 * k));
  }

  // Whether a union's writer is to leave a hole rather than descend. The
  // measure is the stack itself, read in one instruction, rather than a
  // count of levels kept up on the way in and out, so that a union's writer
  // can hand over to its variant's writer as its last act.
  [[gnu::always_inline]] bool must_defer() const { return stack_pointer() < stack_floor_; }
  // Records a hole for `node` at the cursor, which it returns.
  char* defer(char* p, const void* node, DeferFn write);

  // Writes the deferred holes, puts the document in order and gives the
  // string its final length.
  void finish();

  // Whether every byte written so far is ASCII.
  bool ascii() const { return (high_bits_ & 0x8080808080808080u) == 0 && high_mask_ == 0; }

  // Appends the shortest round-trip text of a finite number in the tree's
  // layout (1.0, 12.34, 0.001, 1e16, 1.5e-7); NaN and infinities are null.
  static void format_number(double value, std::string& out);

 private:
  // The stack the writers may take below where they started: about as much
  // as a thousand nested unions took when nesting was counted.
  static constexpr uintptr_t kStackBudget = 64 * 1024;
  // The smallest unit of memory protection: a read that stays within the
  // page of an address that can be read cannot fault.
  static constexpr uintptr_t kPageSize = 4096;
  // Cache lines asked for below a node: with four, the corpus trees were
  // written about 15% slower than with eight; sixteen were no faster.
  static constexpr uintptr_t kPrefetchLines = 8;

  // Where the caller's stack stands.
  [[gnu::always_inline]] static uintptr_t stack_pointer() {
    uintptr_t sp;
#if defined(__x86_64__)
    asm("mov %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
    asm("mov %0, sp" : "=r"(sp));
#else
    sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
    return sp;
  }
  // The stack's lowest place for writers that descend, from here.
  [[gnu::always_inline]] static uintptr_t stack_floor_from_here() {
    const uintptr_t sp = stack_pointer();
    return sp > kStackBudget ? sp - kStackBudget : 0;
  }

  // The cursor, with at least `n` bytes of room behind it.
  [[gnu::always_inline]] char* room(size_t n) {
    if (static_cast<size_t>(end_ - pos_) < n) [[unlikely]]
      grow(n);
    return pos_;
  }
  void grow(size_t n);
  // The cursor `p`, moved to memory with at least `n` bytes of room behind it.
  [[gnu::noinline]] char* grow_at(char* p, size_t n);
  // The cursor `p` with at least `n` bytes of room behind it, near the end.
  [[gnu::noinline]] char* reserve_near_end(char* p, size_t n);
  // Tells the output the length written so far.
  void commit();
  size_t written() const { return static_cast<size_t>(pos_ - begin_); }

  // put_string_body's general path: reads only the text's own bytes.
  char* put_string_body_exact(char* p, std::string_view text, size_t after);
#if defined(__SSE2__)
  // A string of up to sixteen bytes, read as `block`, with bytes to escape
  // where `escapes` has its bits.
  char* escaped_block(char* p, __m128i block, size_t n, unsigned escapes, size_t after);
  // escaped_block's general path, which keeps a frame.
  [[gnu::noinline]] char* escaped_block_any(char* p, __m128i block, size_t n, unsigned escapes,
                                            size_t after);
#endif
  // Strings of the short form (up to 32 bytes) with bytes to escape.
  char* short_escaped_string(char* p, const unsigned char* s, size_t n, size_t after);
  // Strings past the short form.
  void long_string(const unsigned char* s, size_t n);

  struct Hole {
    size_t pos;  // where the hole's text belongs in its parent region
    const void* node;
    DeferFn write;
    size_t begin = 0, end = 0;               // the hole's own region
    size_t first_child = 0, last_child = 0;  // holes inside that region
  };

  // A string as an output: its whole capacity is the room, and its length
  // is set when the writer is done.
  class StringOutput final : public JsonOutput {
   public:
    explicit StringOutput(std::string& s) : s_(s) {}
    char* grow(size_t kept, size_t wanted, size_t& capacity) override;
    void finish(size_t size) override { s_.resize(size); }

   private:
    std::string& s_;
  };

  std::optional<StringOutput> string_out_;
  JsonOutput& out_;
  size_t base_;
  // The string's storage: written up to pos_, room up to end_.
  char* begin_ = nullptr;
  char* pos_ = nullptr;
  char* end_ = nullptr;
  char* limit_ = nullptr;  // kRoomAhead before end_, or begin_ in less memory
  bool committed_ = false;
  uint64_t high_bits_ = 0;  // words of every string written, or-ed together
  unsigned high_mask_ = 0;  // bytes with their high bit set, one bit each, or-ed together
  uintptr_t stack_floor_ = stack_floor_from_here();
  std::vector<Hole> holes_;
};

}  // namespace kuv_ast::detail
