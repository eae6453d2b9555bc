// An immutable, reference-counted string that is not interned: raw texts of
// literals, template chunks, regular-expression patterns. Copies share one
// buffer; the count is atomic so copies may cross threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace kuv_common {

class SharedStr {
 public:
  SharedStr() noexcept : rep_(nullptr) {}
  explicit SharedStr(std::string_view text);
  SharedStr(const SharedStr& other) noexcept : rep_(other.rep_) { retain(); }
  SharedStr(SharedStr&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  SharedStr& operator=(const SharedStr& other) noexcept {
    if (this != &other) {
      other.retain();
      release();
      rep_ = other.rep_;
    }
    return *this;
  }
  SharedStr& operator=(SharedStr&& other) noexcept {
    if (this != &other) {
      release();
      rep_ = other.rep_;
      other.rep_ = nullptr;
    }
    return *this;
  }
  ~SharedStr() { release(); }

  std::string_view view() const {
    return rep_ ? std::string_view(rep_->data(), rep_->size) : std::string_view();
  }
  const char* data() const { return view().data(); }
  size_t size() const { return rep_ ? rep_->size : 0; }
  bool empty() const { return size() == 0; }
  std::string str() const { return std::string(view()); }

  bool operator==(const SharedStr& other) const { return view() == other.view(); }
  bool operator==(std::string_view text) const { return view() == text; }

 private:
  struct Rep {
    std::atomic<size_t> refs;
    size_t size;
    char* data() { return reinterpret_cast<char*>(this + 1); }
  };
  void retain() const noexcept {
    if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  // Most strings released are empty or moved from: only a held buffer costs
  // a call.
  void release() noexcept {
    if (rep_) unref();
    rep_ = nullptr;
  }
  void unref() noexcept;
  Rep* rep_;
};

}  // namespace kuv_common
