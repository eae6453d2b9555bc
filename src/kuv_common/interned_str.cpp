#include "kuv_common/interned_str.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kuv_common {
namespace {

// Words that every parse meets; they are interned at start-up into a table
// that is never written again, so looking them up takes no lock.
constexpr std::string_view kWellKnown[] = {
    "",           "break",     "case",      "catch",      "class",     "const",      "continue",
    "debugger",   "default",   "delete",    "do",         "else",      "export",     "extends",
    "finally",    "for",       "function",  "if",         "import",    "in",         "instanceof",
    "new",        "return",    "super",     "switch",     "this",      "throw",      "try",
    "typeof",     "var",       "void",      "while",      "with",      "null",       "true",
    "false",      "let",       "static",    "yield",      "await",     "async",      "of",
    "get",        "set",       "as",        "from",       "type",      "interface",  "enum",
    "implements", "package",   "private",   "protected",  "public",    "readonly",   "abstract",
    "declare",    "namespace", "module",    "global",     "keyof",     "unique",     "infer",
    "is",         "asserts",   "satisfies", "override",   "accessor",  "constructor", "any",
    "unknown",    "number",    "string",    "boolean",    "bigint",    "symbol",     "object",
    "never",      "undefined", "require",   "arguments",  "eval",      "target",     "meta",
    "NaN",        "Infinity",  "length",    "prototype",  "console",   "log",        "default",
    "use strict", "Array",     "Object",    "String",     "Number",    "Boolean",    "Math",
    "Symbol",     "Date",      "JSON",      "Promise",    "Error",     "Map",        "Set",
};

size_t hash_text(std::string_view text) { return std::hash<std::string_view>{}(text); }

const InternedStr::Entry* make_entry(std::string_view text, size_t hash) {
  // Entry header and bytes in one block; never freed.
  auto* block = new char[sizeof(InternedStr::Entry) + text.size() + 1];
  char* bytes = block + sizeof(InternedStr::Entry);
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  auto* entry = new (block) InternedStr::Entry{hash, static_cast<uint32_t>(text.size()), bytes};
  return entry;
}

struct TextHash {
  size_t operator()(std::string_view s) const noexcept { return hash_text(s); }
};

class WellKnown {
 public:
  WellKnown() {
    for (auto word : kWellKnown) {
      if (!map_.contains(word)) {
        auto* entry = make_entry(word, hash_text(word));
        map_.emplace(std::string_view(entry->data, entry->size), entry);
      }
    }
  }
  const InternedStr::Entry* find(std::string_view text) const {
    auto it = map_.find(text);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, const InternedStr::Entry*, TextHash> map_;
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
  const InternedStr::Entry* intern(std::string_view text, size_t hash) {
    Shard& shard = shards_[(hash >> 7) % kCount];
    std::lock_guard lock(shard.mutex);
    auto it = shard.map.find(text);
    if (it != shard.map.end()) return it->second;
    auto* entry = make_entry(text, hash);
    shard.map.emplace(std::string_view(entry->data, entry->size), entry);
    return entry;
  }

 private:
  static constexpr size_t kCount = 64;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string_view, const InternedStr::Entry*, TextHash> map;
  };
  std::array<Shard, kCount> shards_;
};

Shards& shards() {
  static Shards* table = new Shards();  // lives until the process ends
  return *table;
}

const InternedStr::Entry* intern(std::string_view text) {
  if (auto* entry = well_known().find(text)) return entry;
  return shards().intern(text, hash_text(text));
}

}  // namespace

InternedStr::InternedStr() : entry_(well_known().find("")) {}

InternedStr::InternedStr(std::string_view text) : entry_(intern(text)) {}

bool InternedStr::is_well_known() const { return well_known().find(view()) == entry_; }

}  // namespace kuv_common
