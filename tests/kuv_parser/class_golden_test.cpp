// Golden fixtures under golden/class/: each `<name>.ts` is parsed as a
// TypeScript module and compared with `<name>.json` (the module's JSON when
// the parse succeeds) and `<name>.err` (the fatal error, then the recorded
// errors, one per line as "<kind>: <message> @<lo>..<hi>"; no file when there
// are none). Negative fixtures, named `fail_*`, fail to parse. The golden
// runner (golden_runner.hpp) compares and updates the expectations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "golden_runner.hpp"
#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

namespace golden = kuv_test::golden;

const golden::Suite& class_suite() {
  static const golden::Suite suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "class",
      .kinds = {golden::json_tree_kind(), golden::text_kind(".err")},
      .run =
          [](const golden::Case& c) {
            const Parsed parsed = parse(c.input);
            return golden::Outputs{{".json", parsed.ok() ? parsed.json() : ""},
                                   {".err", parsed.errors()}};
          },
      .input_ext = ".ts",
      .names = {},
      .negative = golden::negative_without(".json"),
  };
  return suite;
}

KUV_GOLDEN_SUITE(ClassGolden, class_suite)

}  // namespace
}  // namespace kuv_parser::stmt_test
