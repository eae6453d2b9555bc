/*
 * Creates and frees the one block that holds a string's count, size and characters.
 */
#include "kuv_common/shared_str.hpp"

#include <cstring>
#include <new>

namespace kuv_common {

SharedStr::SharedStr(std::string_view text) : rep_(nullptr) {
  if (text.empty()) return;  // the empty string needs no buffer
  void* block = ::operator new(sizeof(Rep) + text.size());
  rep_ = new (block) Rep{{1}, text.size()};
  std::memcpy(rep_->data(), text.data(), text.size());
}

void SharedStr::unref() noexcept {
  // Acquire-release ordering makes other owners' uses happen before the free.
  if (rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // Read before the destructor ends the Rep.
    size_t bytes = sizeof(Rep) + rep_->size;
    rep_->~Rep();
    ::operator delete(static_cast<void*>(rep_), bytes);
  }
}

}  // namespace kuv_common
