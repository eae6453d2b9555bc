/*
 * Checks that the three settings passed to `environment_resolver` change how one in-memory package
 * resolves. A single `Fixed` file system is shared by three resolvers, so differing answers come
 * from the settings alone: the first flag moves the entry from `module.kuv` to `browser.kuv`, the
 * alias sends `react` to `./pkg`, and the last flag decides whether canonical paths are requested.
 */
#include "kuv/resolver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kuv_common/path.hpp"
#include "kuv_common/source_registry.hpp"

namespace {

using kuv_common::FileName;

// One package in memory, entered differently by each setting.
class Fixed final : public kuv_loader::FileSystem {
 protected:
  bool probe_file(std::string_view path) const override {
    const std::string normal = kuv_common::normalize_path(path);
    return normal == "/e/pkg/package.json" || normal == "/e/pkg/browser.kuv" ||
           normal == "/e/pkg/module.kuv";
  }
  bool probe_dir(std::string_view path) const override {
    return kuv_common::normalize_path(path) == "/e/pkg";
  }
  kuv_common::Result<std::string> read_bytes(std::string_view) const override {
    return R"({"browser": "browser.kuv", "module": "module.kuv"})";
  }
  kuv_common::Result<std::string> working_dir() const override { return "/e"; }
  // Fails on purpose, so a resolver that asks for a canonical path reveals itself by this message.
  kuv_common::Result<std::string> canonical(std::string_view) const override {
    return kuv_common::fail("canonical paths asked");
  }
};

TEST(EnvironmentResolver, SettingsReachTheNodeModulesResolver) {
  auto fs = std::make_shared<Fixed>();
  const FileName base = FileName::real("/e/main.kuv");
  // What bundle requests ask for: libraries, no aliases, links kept.
  auto bundle = kuv::environment_resolver(true, {}, true, fs);
  EXPECT_EQ(bundle->capacity(), 40u);
  EXPECT_EQ(bundle->resolve(base, "react").value_or(FileName::anon()),
            FileName::custom("lib:react"));
  EXPECT_EQ(bundle->resolve(base, "./pkg").value_or(FileName::anon()),
            FileName::real("/e/pkg/module.kuv"));

  auto other = kuv::environment_resolver(false, {{"react", "./pkg"}}, false, fs);
  EXPECT_EQ(other->resolve(base, "react").error().message(), "canonical paths asked");
  // Differs from `other` only in keeping links, so `canonical` is not reached and the alias
  // resolves.
  auto browser = kuv::environment_resolver(false, {{"react", "./pkg"}}, true, fs);
  EXPECT_EQ(browser->resolve(base, "react").value_or(FileName::anon()),
            FileName::real("/e/pkg/browser.kuv"));
  // One request gives one entry; the two resolved through `bundle` are not counted here.
  EXPECT_EQ(browser->cached(), 1u);
}

}  // namespace
