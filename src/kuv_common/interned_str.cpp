#include "kuv_common/interned_str.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace kuv_common {
namespace {

// Words that every parse meets; they are interned at start-up into a table
// that is never written again, so looking them up takes no lock.
constexpr std::string_view kWellKnown[] = {
    "",           "break",     "case",      "catch",     "class",    "const",       "continue",
    "debugger",   "default",   "delete",    "do",        "else",     "export",      "extends",
    "finally",    "for",       "function",  "if",        "import",   "in",          "instanceof",
    "new",        "return",    "super",     "switch",    "this",     "throw",       "try",
    "typeof",     "var",       "void",      "while",     "with",     "null",        "true",
    "false",      "let",       "static",    "yield",     "await",    "async",       "of",
    "get",        "set",       "as",        "from",      "type",     "interface",   "enum",
    "implements", "package",   "private",   "protected", "public",   "readonly",    "abstract",
    "declare",    "namespace", "module",    "global",    "keyof",    "unique",      "infer",
    "is",         "asserts",   "satisfies", "override",  "accessor", "constructor", "any",
    "unknown",    "number",    "string",    "boolean",   "bigint",   "symbol",      "object",
    "never",      "undefined", "require",   "arguments", "eval",     "target",      "meta",
    "NaN",        "Infinity",  "length",    "prototype", "console",  "log",         "default",
    "use strict", "Array",     "Object",    "String",    "Number",   "Boolean",     "Math",
    "Symbol",     "Date",      "JSON",      "Promise",   "Error",    "Map",         "Set",
};

// The hash of "" under the standard string hash of the toolchain the project
// builds with (a 64-bit Murmur mix of no bytes), computed at compile time so
// that the entry of "" needs no start-up code; `hash_text` uses it for "" on
// any toolchain, so the tables agree with the entry.
constexpr size_t kEmptyHash = [] {
  constexpr size_t mul = (size_t{0xc6a4a793} << 32) + size_t{0x5bd1e995};
  size_t h = size_t{0xc70f6907};
  h = (h ^ (h >> 47)) * mul;
  return h ^ (h >> 47);
}();

size_t hash_text(std::string_view text) {
  return text.empty() ? kEmptyHash : std::hash<std::string_view>{}(text);
}

using Entry = InternedStr::Entry;

// Entry headers and their bytes are carved from large blocks that are never
// freed: an interned string lives until the process ends.
class Arena {
 public:
  const Entry* make(std::string_view text, size_t hash) {
    size_t bytes = (sizeof(Entry) + text.size() + 1 + 7) & ~size_t{7};
    char* block;
    if (bytes > kBlockSize / 4) {
      block = new char[bytes];
      blocks_.push_back(block);
    } else {
      if (used_ + bytes > kBlockSize || blocks_.empty()) {
        blocks_.push_back(new char[kBlockSize]);
        current_ = blocks_.back();
        used_ = 0;
      }
      block = current_ + used_;
      used_ += bytes;
    }
    char* data = block + sizeof(Entry);
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    return new (block) Entry{hash, static_cast<uint32_t>(text.size()), data};
  }

 private:
  static constexpr size_t kBlockSize = 64 * 1024;
  std::vector<char*> blocks_;  // keeps every block reachable
  char* current_ = nullptr;
  size_t used_ = 0;
};

// Open addressing with linear probing over entry pointers; the stored hash
// is compared before the text, so a probe rarely touches the bytes.
class ProbeTable {
 public:
  const Entry* find(std::string_view text, size_t hash) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Entry* e = slots_[i];
      if (!e) return nullptr;
      // An empty view may have no data pointer, which memcmp may not see.
      if (e->hash == hash && e->size == text.size() &&
          (text.empty() || std::memcmp(e->data, text.data(), text.size()) == 0)) {
        return e;
      }
    }
  }
  void insert(const Entry* entry) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(entry);
    ++count_;
  }

 private:
  void place(const Entry* entry) {
    size_t mask = slots_.size() - 1;
    size_t i = entry->hash & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = entry;
  }
  void grow() {
    std::vector<const Entry*> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    for (const Entry* e : old)
      if (e) place(e);
  }
  std::vector<const Entry*> slots_;
  size_t count_ = 0;
};

// Filled once, read without a lock ever after.
class WellKnown {
 public:
  WellKnown() {
    table_.insert(&InternedStr::kEmpty);
    for (auto word : kWellKnown) {
      size_t hash = hash_text(word);
      if (!table_.find(word, hash)) table_.insert(arena_.make(word, hash));
    }
  }
  const Entry* find(std::string_view text, size_t hash) const { return table_.find(text, hash); }

 private:
  Arena arena_;
  ProbeTable table_;
};

const WellKnown& well_known() {
  // Never destroyed, like the entries it points to, so that they stay
  // reachable until the process ends.
  static const WellKnown* table = new WellKnown();
  return *table;
}

// The dynamic table is split into shards, each with its own lock, so that
// threads interning different words rarely wait on one another.
class Shards {
 public:
  const Entry* intern(std::string_view text, size_t hash) {
    // The top bits pick the shard; the table probes from the low bits.
    Shard& shard = shards_[hash >> (sizeof(size_t) * 8 - kShardBits)];
    std::lock_guard lock(shard.mutex);
    if (const Entry* found = shard.table.find(text, hash)) return found;
    const Entry* entry = shard.arena.make(text, hash);
    shard.table.insert(entry);
    return entry;
  }

 private:
  static constexpr unsigned kShardBits = 6;
  struct Shard {
    std::mutex mutex;
    Arena arena;
    ProbeTable table;
  };
  std::array<Shard, size_t{1} << kShardBits> shards_;
};

Shards& shards() {
  static Shards* table = new Shards();  // lives until the process ends
  return *table;
}

const Entry* intern(std::string_view text) {
  size_t hash = hash_text(text);
  if (auto* entry = well_known().find(text, hash)) return entry;
  return shards().intern(text, hash);
}

}  // namespace

constinit const InternedStr::Entry InternedStr::kEmpty{kEmptyHash, 0, ""};

InternedStr::InternedStr(std::string_view text) : entry_(intern(text)) {}

bool InternedStr::is_well_known() const {
  return well_known().find(view(), entry_->hash) == entry_;
}

}  // namespace kuv_common
