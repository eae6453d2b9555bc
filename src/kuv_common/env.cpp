/*
 * Reads and writes the process environment under one mutex that get and set share.
 */
#include "kuv_common/env.hpp"

#include <cstdlib>
#include <mutex>

namespace kuv_common::env {
namespace {
std::mutex& lock() {
  static std::mutex m;
  return m;
}
}  // namespace

std::optional<std::string> get(std::string_view name) {
  std::string key(name);
  std::lock_guard guard(lock());
  const char* value = std::getenv(key.c_str());
  if (!value) return std::nullopt;
  // Copied before the guard releases the lock, since a later setenv may invalidate the storage
  // getenv points into.
  return std::string(value);
}

void set(std::string_view name, std::string_view value) {
  std::string key(name), val(value);
  std::lock_guard guard(lock());
  ::setenv(key.c_str(), val.c_str(), 1);
}

}  // namespace kuv_common::env
