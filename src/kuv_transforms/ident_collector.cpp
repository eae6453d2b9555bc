#include "kuv_transforms/ident_collector.hpp"

#include <algorithm>

#include "kuv_common/failure.hpp"

namespace kuv_transforms {

void IdentNames::seal() {
  if (sealed_) return;
  // Stable, so that among equal positions the walk order stays and the
  // last of each run is the one visited last.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t out = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i + 1 < entries_.size() && entries_[i + 1].first == entries_[i].first) continue;
    entries_[out++] = entries_[i];
  }
  entries_.resize(out);
  sealed_ = true;
  hint_ = 0;
}

std::optional<kuv_common::InternedStr> IdentNames::find(kuv_common::BytePosition pos) const {
  KUV_ASSERT(sealed_);
  if (entries_.empty()) return std::nullopt;
  // Whether `pos` lies from entry i up to (not including) entry i + 1.
  auto in_gap = [&](size_t i) {
    return i < entries_.size() && entries_[i].first <= pos.value &&
           (i + 1 == entries_.size() || pos.value < entries_[i + 1].first);
  };
  size_t at;
  if (in_gap(hint_)) {
    at = hint_;
  } else if (in_gap(hint_ + 1)) {
    at = hint_ + 1;
  } else {
    auto after = std::upper_bound(entries_.begin(), entries_.end(), pos.value,
                                  [](uint32_t p, const auto& entry) { return p < entry.first; });
    if (after == entries_.begin()) return std::nullopt;
    at = static_cast<size_t>(after - entries_.begin()) - 1;
  }
  hint_ = at;
  if (entries_[at].first != pos.value) return std::nullopt;
  return entries_[at].second;
}

void IdentCollector::collect(const kuv_ast::Module& module) {
  for (const auto& item : module.body) kuv_visit::visit_with(item, *this);
  names.seal();
}

IdentNames collect_ident_names(const kuv_ast::Module& module) {
  IdentCollector collector;
  collector.collect(module);
  return std::move(collector.names);
}

}  // namespace kuv_transforms
