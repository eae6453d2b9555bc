// Per-function parser state: labels of the enclosing labelled statements, the
// position where an arrow-function head may have begun, and the trailing
// commas of array and object literals (read when such a literal turns out to
// be a pattern).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_parser/context.hpp"
#include "kuv_parser/lexer/state.hpp"

namespace kuv_parser::parser {

using kuv_common::BytePosition;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// Start position of an array or object literal -> span of the comma that ended
// its entries. The table can grow with the whole file, so copies of the parser
// share it instead of duplicating it: a speculative attempt marks the table,
// and an abandoned attempt rolls its writes back. Writes are journalled only
// while an attempt is open, so the journal holds no more than the attempts
// wrote.
class TrailingCommas {
 public:
  TrailingCommas() : table_(std::make_shared<Table>()) {}

  void insert(BytePosition start, SourceSpan comma);
  std::optional<SourceSpan> get(BytePosition start) const;
  bool contains(BytePosition start) const { return table_->map.contains(start.value); }
  size_t size() const { return table_->map.size(); }

  // Opens an attempt; returns the mark to roll back to.
  size_t open_attempt();
  // Closes the attempt opened at `mark`, keeping or undoing its writes.
  void close_attempt(size_t mark, bool keep);

  // Whether two handles use the same table (copies of one parser do).
  bool shares_table_with(const TrailingCommas& other) const { return table_ == other.table_; }

 private:
  struct Entry {
    uint32_t key;
    std::optional<SourceSpan> previous;
  };
  struct Table {
    std::unordered_map<uint32_t, SourceSpan> map;
    std::vector<Entry> journal;
    uint32_t open_attempts = 0;
  };
  std::shared_ptr<Table> table_;
};

// The speculative attempts that have failed, by the place where they were
// made and everything their outcome depends on besides the text: the
// context, the lexer's open brackets and token contexts and the nesting
// depth. The depth counts only through the nesting limit: an attempt that
// nested `extent` levels below its start without reaching the limit runs the
// same at any depth where it still would not reach it. An attempt can
// read the rest of a nested construct, and when it fails the same text is
// read again another way; nested attempts of the same kind inside it would
// run again on every such reread, doubling the work per level. Asking here
// first runs each of them once. A failure stays a fact whatever happens to
// the attempt that found it, so the table is shared by every copy of the
// parser and never rolled back.
class FailedAttempts {
 public:
  // Which attempt; one site per grammar rule that speculates over nested
  // input.
  enum class Site : uint8_t {
    GenericArrow,
    GenericAsyncArrow,
    GenericAsyncArrowHead,
    ArrowInConditional,
    JsxTagStart,
    // Type arguments after an expression: kept as an instantiation, kept
    // only before a call, and read as a member suffix (with or without a
    // call, or as the head of `async <T>(...) =>`).
    InstantiationTypeArgs,
    // The same, read once for a caller that makes the call itself.
    InstantiationOrCallTypeArgs,
    CallTypeArgs,
    MemberTypeArgs,
    MemberTypeArgsNoCall,
    MemberTypeArgsAsyncArrow,
    // After a member access in a chain that calls may continue: kept as an
    // instantiation, a call or the tag of a template.
    TypeArgsAfterMember,
    // Reading type arguments at a `<`, which all the attempts above begin
    // with: once it has failed, none of them is run there again (a
    // comparison `a < b` meets several). A list read inside an attempt
    // records its own failure here too, so that `a < a < a ...`, whose
    // attempt at one `<` reads the lists of all the later ones, does not
    // read them again from each of those `<`. Such a list is read in a type
    // context, with the brackets around it hidden: its failure is recorded
    // and looked for under that context and no open brackets, whatever the
    // parser has at the `<`.
    TypeArgs,
    // The `extends` constraint of an `infer` type.
    InferConstraint,
  };

  // What an attempt's outcome depends on besides the text, as the parser
  // has it where the attempt starts; the token contexts and open brackets
  // are looked at, not copied, until a failure is stored.
  struct Probe {
    Site site;
    uint32_t pos;
    Context ctx;
    std::span<const TokenContext> token_contexts;
    const OpenBrackets* brackets;
  };

  FailedAttempts() : table_(std::make_shared<Table>()) {}

  // The extent of a failure of `probe` that holds at `depth` under nesting
  // limit `limit`, or none.
  std::optional<uint32_t> find(const Probe& probe, uint32_t depth, uint32_t limit) const;
  void insert(const Probe& probe, uint32_t depth, uint32_t extent);
  size_t size() const { return table_->entries.size(); }

  // A run of a grammar rule inside an attempt whose failure is recorded as
  // though it had been an attempt of its own: `open_run` keeps what the
  // probe saw where the run starts (the token contexts change as it reads),
  // `close_run` records a failure under it with the depth the run reached,
  // unless the run met nesting limit `limit`: such a failure would answer
  // only a probe at the very same depth, which the runs of a chain like
  // `a < a < a ...` never repeat, and recording each would fill the table
  // with a failure per position and depth. Runs nest; each is closed before
  // the one around it.
  struct Run {
    Site site;
    uint32_t pos;
    Context ctx;
    const OpenBrackets* brackets;
    uint32_t contexts_begin;
    uint32_t depth;
    uint32_t outer_deepest;
  };
  Run open_run(const Probe& probe, uint32_t depth);
  void close_run(const Run& run, bool failed, uint32_t limit);

  // The deepest nesting level asked for since the innermost running attempt
  // started (the level refused by the limit included).
  uint32_t deepest() const { return table_->deepest; }
  void set_deepest(uint32_t depth) { table_->deepest = depth; }
  void note_depth(uint32_t depth) {
    if (depth > table_->deepest) table_->deepest = depth;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // A stored failure; its token contexts are `contexts_len` entries of the
  // table's context list from `contexts_begin`, its open brackets entry
  // `brackets` of the table's bracket list. Failures of one bucket are
  // chained newest first through `next`.
  struct Entry {
    Site site;
    uint32_t pos;
    Context ctx;
    uint32_t contexts_begin;
    uint32_t contexts_len;
    uint32_t brackets;
    uint32_t depth;
    uint32_t extent;
    uint32_t next;
  };
  // The newest entry of each bucket, by open addressing over a power-of-two
  // array: failures are recorded a few thousand times a corpus pass, and a
  // node-based map made a heap block for each.
  class Newest {
   public:
    // The newest entry of `key`'s bucket, or kNone.
    uint32_t find(uint64_t key) const;
    // The slot of `key`'s bucket, made (holding kNone) when there is none.
    uint32_t& at(uint64_t key);

   private:
    struct Slot {
      uint64_t key;
      uint32_t newest;
    };
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };
  struct Table {
    Newest newest;
    std::vector<Entry> entries;
    std::vector<TokenContext> contexts;
    std::vector<OpenBrackets> brackets;
    // The starting token contexts of the open runs, outermost first.
    std::vector<TokenContext> run_contexts;
    uint32_t deepest = 0;

    bool matches(const Entry& entry, const Probe& probe) const;
  };
  static uint64_t bucket(const Probe& probe) {
    return (uint64_t{probe.pos} << 8) | static_cast<uint8_t>(probe.site);
  }
  std::shared_ptr<Table> table_;
};

struct State {
  // Innermost last.
  std::vector<InternedStr> labels;
  std::optional<BytePosition> potential_arrow_start;
  TrailingCommas trailing_commas;
  FailedAttempts failed_attempts;
  // Spans of the shorthand entries with a default (`{ a = 1 }`) that object
  // literals have read and no conversion to a pattern has taken yet, in
  // source order. Such an entry means something only in a pattern; the
  // statement that read it reports whatever is left when it ends. Entries
  // live no longer than one statement, so copying them with the parser is
  // cheap.
  std::vector<SourceSpan> cover_inits;
};

}  // namespace kuv_parser::parser
