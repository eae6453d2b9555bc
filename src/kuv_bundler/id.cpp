/*
 * Gives each distinct module name one number and one pair of hygiene marks, however many threads
 * ask at once. gen reduces the name to a key, picks a shard by its hash, and looks there under a
 * shared lock before it takes the exclusive one to insert. All shards draw on one counter, so
 * numbers are distinct across them.
 */
#include "kuv_bundler/id.hpp"

#include <algorithm>
#include <string_view>

#include "kuv_common/hygiene.hpp"

namespace kuv_bundler {

std::string ModuleId::display() const { return std::to_string(value); }

std::string ModuleId::debug() const { return "ModuleId(" + display() + ")"; }

namespace {

// The path's components joined with "/": empty components (doubled or
// trailing separators) and "." components dropped, but a leading "." kept,
// since "./a" and "a" are different paths.
std::string component_text(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::string out = absolute ? "/" : "";
  bool any = false;
  size_t start = 0;
  for (size_t index = 0; start <= path.size(); ++index) {
    // For the last component find gives npos, which is capped to the path's length; start then
    // passes the end and the loop stops.
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    // The index counts empty components too. "/a/./b//" splits into "", "a", ".", "b", "", "" and
    // gives "/a/b", while "./a" keeps its "." at index 0.
    if (part.empty() || (part == "." && (index != 0 || absolute))) continue;
    // Testing out for emptiness would not do: for an absolute path it already holds "/", and the
    // result would begin with "//".
    if (any) out.push_back('/');
    out.append(part);
    any = true;
  }
  return out;
}

}  // namespace

ModuleKey ModuleKey::of(const kuv_common::FileName& name) {
  if (name.is_real()) return ModuleKey{name.kind(), component_text(name.text())};
  return ModuleKey{name.kind(), name.text()};
}

size_t ModuleKeyHash::operator()(const ModuleKey& key) const noexcept {
  return std::hash<std::string>{}(key.text) ^ static_cast<size_t>(key.kind);
}

ModuleIdGenerator::ModuleIdGenerator() : shards_(std::make_unique<Shard[]>(kShards)) {}

ModuleMarks ModuleIdGenerator::gen(const kuv_common::FileName& name) {
  ModuleKey key = ModuleKey::of(name);
  // The shard from bits the map's own buckets use least.
  Shard& shard = shards_[(ModuleKeyHash{}(key) >> 56) & (kShards - 1)];
  {
    std::shared_lock lock(shard.mutex);
    if (auto found = shard.names.find(key); found != shard.names.end()) return found->second;
  }
  std::lock_guard lock(shard.mutex);
  // Between the release of the shared lock and this one another thread may have inserted the name.
  // Without the second look this call would return a number and marks that differ from the stored
  // ones.
  if (auto found = shard.names.find(key); found != shard.names.end()) return found->second;
  ModuleMarks marks;
  // Relaxed order is enough: the counter has only to give distinct values, and the shard's lock
  // makes the entry visible to other threads.
  marks.id = ModuleId(next_.fetch_add(1, std::memory_order_relaxed));
  marks.local_mark = kuv_common::HygieneMark::fresh();
  marks.export_mark = kuv_common::HygieneMark::fresh();
  shard.names.emplace(std::move(key), marks);
  return marks;
}

void ModuleIdGenerator::forget_names() {
  for (size_t i = 0; i < kShards; ++i) {
    std::lock_guard lock(shards_[i].mutex);
    // Swapping with a temporary frees the bucket array as well, which clear() need not do. The
    // counter is not reset, so numbers already handed out are not given to other names.
    std::unordered_map<ModuleKey, ModuleMarks, ModuleKeyHash>().swap(shards_[i].names);
  }
}

kuv_ast::Ident Id::into_ident() const {
  return kuv_ast::Ident::new_(sym_, kuv_common::SourceSpan(kuv_common::BytePosition(0),
                                                           kuv_common::BytePosition(0), ctxt_));
}

std::string Id::debug() const {
  return std::string(sym_.view()) + "#" + std::to_string(ctxt_.value);
}

}  // namespace kuv_bundler
