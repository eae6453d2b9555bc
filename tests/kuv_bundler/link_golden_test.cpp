// Whole programs linked, one golden case each: the case's files are loaded
// from each entry as a bundle operation loads them, then planned, prepared
// and merged. The expected `.bundle` holds, per bundle, its kind, its
// dependencies, the merged module printed (Kotlin emitter, no pass chain)
// with every identifier's context named by file and role, and the module as
// finalizing leaves it; `.err` the failure a `fail_*` case reports.
//
// Every case runs under each pool setting of `load_runs()`, and the text
// must be the same under all of them: module numbers and marks follow the
// order jobs ran in, the bundle must not.
//
// Options: "entries" (paths of the case's files, bundled as entries in that
// order; by default the first file).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bundler_fixture.hpp"
#include "golden_runner.hpp"
#include "kuv_common/interned_str.hpp"
#include "memory_file_loader.hpp"
#include "record_dump.hpp"

namespace link_golden {

namespace golden = kuv_test::golden;
using kuv_bundler::test::ContextNames;
using kuv_bundler::test::Fixture;
using kuv_bundler::test::quoted_lines;

const std::string kRoot = "/w/";

struct Linked {
  std::string bundles;
  std::string err;
};

Linked link_case(const golden::Case& c) {
  kuv_common::InternScope interning;
  std::vector<kuv_test::MemoryFileLoader::File> files;
  std::vector<std::string> paths;
  for (const golden::CaseFile& file : c.files) {
    files.push_back({.path = kRoot + file.path, .text = file.text});
    paths.push_back(kRoot + file.path);
  }
  Fixture f(std::make_shared<const kuv_test::MemoryFileLoader>(files, "APP-ANDROID"),
            std::set<std::string>(paths.begin(), paths.end()), kuv_bundler::Config{});
  std::vector<std::string> entries = c.options.strings("entries");
  if (entries.empty()) entries.push_back(c.files.front().path);

  Linked out;
  kuv_bundler::LoadedEntries loaded;
  for (const std::string& entry : entries) {
    auto module = f.load(kRoot + entry, true);
    if (!module) {
      out.err = module.error().render() + "\n";
      return out;
    }
    loaded.emplace_back(entry, std::move(**module));
  }
  ContextNames ctxt(*f.bundler, paths);
  auto bundles = f.bundler->chunk(loaded);
  if (!bundles) {
    out.err = bundles.error().render() + "\n";
    return out;
  }
  for (const kuv_bundler::Bundle& bundle : *bundles) {
    out.bundles += "bundle " + kuv_bundler::debug(bundle.kind) + " of " + ctxt.file_of(bundle.id) +
                   "\n  deps:";
    for (const std::string& dep : bundle.deps) out.bundles += " " + dep;
    out.bundles += "\n  names:" + ctxt.idents(bundle.module) + "\n";
    out.bundles += quoted_lines(kuv_bundler::test::printed(*f.bundler, bundle.module));
  }
  kuv_common::HygieneScope installed(f.bundler->globals());
  auto finalized = f.bundler->finalize(std::move(*bundles));
  if (!finalized) {
    out.err = finalized.error().render() + "\n";
    return out;
  }
  for (const kuv_bundler::Bundle& bundle : *finalized) {
    out.bundles += "finalized " + kuv_bundler::debug(bundle.kind) + "\n";
    out.bundles += quoted_lines(kuv_bundler::test::printed(*f.bundler, bundle.module));
  }
  return out;
}

golden::Outputs run_case(const golden::Case& c) {
  const Linked first = kuv_bundler::test::under_every_pool_setting(
      [&] { return link_case(c); },
      [&](const Linked& linked, const Linked& first, const std::string& how) {
        EXPECT_EQ(linked.bundles, first.bundles) << c.name << ", " << how;
        EXPECT_EQ(linked.err, first.err) << c.name << ", " << how;
      });
  return {{".bundle", first.bundles}, {".err", first.err}};
}

const golden::Suite& link_suite() {
  static const golden::Suite suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "link",
      .kinds = {golden::text_kind(".bundle"), golden::text_kind(".err")},
      .run = run_case,
      .input_ext = ".kuv",
      .names = {},
      .negative = golden::negative_with(".err"),
      .options = {{"entries", golden::OptionType::Strings}},
      .multi_file = true,
  };
  return suite;
}

KUV_GOLDEN_SUITE(LinkGolden, link_suite)

}  // namespace link_golden
