// Whole programs loaded, one golden case each: the case's files are read
// through the in-memory file loader (preprocessed as from disk), found by a
// resolver over the case's own paths, and loaded from each entry in turn as
// a bundle operation loads them. The expected `.records` hold what every
// file of the case left in the scope, with each module printed; `.err` the
// failure a `fail_*` case reports.
//
// Every case is loaded under each pool setting of `load_runs()`; the
// records, the failure and the files asked of the loader must be the same
// under all of them. How often a file is loaded is only fixed when the load
// is sequential (racing jobs may both load a file not yet stored), so the
// counts come from the sequential run.
//
// Options: "entries" (paths of the case's files, loaded as entries in that
// order; by default the first file), "handle_require", "plugin_id",
// "external_names".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bundler_fixture.hpp"
#include "golden_runner.hpp"
#include "kuv_common/interned_str.hpp"
#include "memory_file_loader.hpp"
#include "record_dump.hpp"

namespace {

namespace golden = kuv_test::golden;
using kuv_bundler::test::Fixture;

const std::string kRoot = "/w/";

struct Loaded {
  std::string records;
  std::string err;
  std::map<std::string, int> loads;
};

Loaded load_case(const golden::Case& c) {
  kuv_common::InternScope interning;
  std::vector<kuv_test::MemoryFileLoader::File> files;
  std::vector<std::string> paths;
  for (const golden::CaseFile& file : c.files) {
    files.push_back({.path = kRoot + file.path, .text = file.text});
    paths.push_back(kRoot + file.path);
  }
  kuv_bundler::Config config;
  config.handle_require = c.options.flag("handle_require");
  config.plugin_id = c.options.string("plugin_id");
  for (const std::string& name : c.options.strings("external_names")) {
    config.external_names.emplace_back(name);
  }
  Fixture f(std::make_shared<const kuv_test::MemoryFileLoader>(files, "APP-ANDROID"),
            std::set<std::string>(paths.begin(), paths.end()), std::move(config));
  std::vector<std::string> entries = c.options.strings("entries");
  if (entries.empty()) entries.push_back(c.files.front().path);
  Loaded out;
  for (const std::string& entry : entries) {
    auto loaded = f.load(kRoot + entry, true);
    if (!loaded) {
      out.err = loaded.error().render() + "\n";
      break;
    }
  }
  out.records = kuv_bundler::test::dump_records(*f.bundler, paths, true);
  out.loads = f.loader->loads_by_name();
  return out;
}

std::string loads_text(const std::map<std::string, int>& loads) {
  std::string out = "loaded:";
  for (const auto& [path, count] : loads) {
    out += " " + path + (count == 1 ? "" : " x" + std::to_string(count));
  }
  return out + "\n";
}

std::set<std::string> names_of(const std::map<std::string, int>& loads) {
  std::set<std::string> out;
  for (const auto& [path, count] : loads) out.insert(path);
  return out;
}

golden::Outputs run_case(const golden::Case& c) {
  const Loaded first = kuv_bundler::test::under_every_pool_setting(
      [&] { return load_case(c); },
      [&](const Loaded& loaded, const Loaded& first, const std::string& how) {
        EXPECT_EQ(loaded.records, first.records) << c.name << ", " << how;
        EXPECT_EQ(loaded.err, first.err) << c.name << ", " << how;
        EXPECT_EQ(names_of(loaded.loads), names_of(first.loads)) << c.name << ", " << how;
      });
  return {{".records", loads_text(first.loads) + first.records}, {".err", first.err}};
}

const golden::Suite& load_suite() {
  static const golden::Suite suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "load",
      .kinds = {golden::text_kind(".records"), golden::text_kind(".err")},
      .run = run_case,
      .input_ext = ".kuv",
      .names = {},
      .negative = golden::negative_with(".err"),
      .options = {{"entries", golden::OptionType::Strings},
                  {"handle_require", golden::OptionType::Bool},
                  {"plugin_id", golden::OptionType::String},
                  {"external_names", golden::OptionType::Strings}},
      .multi_file = true,
  };
  return suite;
}

KUV_GOLDEN_SUITE(LoadGolden, load_suite)

}  // namespace
