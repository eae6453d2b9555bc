// The request unit: started from a module parsed elsewhere it prints what
// the request that parses the file prints, and each setting its caller gives
// (how the map names sources and mappings, whether it embeds the texts, how
// a Swift print ends) changes only what it names.
#include "kuv/unit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kuv/util/diagnostics.hpp"
#include "kuv_common/json_string.hpp"
#include "request_test_util.hpp"
#include "scratch_dir.hpp"

// A named namespace: the suites of this folder build as one unit, and
// their anonymous namespaces are one.
namespace unit_test {

namespace fs = std::filesystem;

using kuv_ast::TargetLanguage;
using kuv_test::read_text;
using kuv_test::write;

constexpr std::string_view kPackage = "io.kuv.demo";

// A target as its single-file request runs it.
struct Target {
  const char* name;
  TargetLanguage language;
  const char* extname;
  kuv::Compiler& (*compiler)();
  bool bare_imports;
  // The request, writing into the scratch folder's out/ and map/.
  kuv_common::Result<kuv::KuvResult> (*request)(const fs::path& dir, std::string_view name);
  // The pass chain with the options the request gives it.
  kuv_common::Result<void> (*chain)(kuv::Compiler&, kuv_ast::Module&, std::string_view package);
};

template <class Options, auto kCompile>
kuv_common::Result<kuv::KuvResult> request(kuv::Compiler& compiler, const fs::path& dir,
                                           std::string_view name, std::string_view extname) {
  auto options = kuv_test::request_options<Options>(dir, name, extname, true);
  options.output.package = kPackage;
  options.input.comments = true;
  return kuv_test::run_request(compiler, std::move(options), kCompile);
}

const Target kTargets[] = {
    {"kotlin", TargetLanguage::Kotlin, "kt", &kuv_test::android, false,
     [](const fs::path& dir, std::string_view name) {
       return request<kuv::KotlinOptions, &kuv::Compiler::to_kotlin>(kuv_test::android(), dir, name,
                                                                     "kt");
     },
     &kuv_test::kotlin_request_chain},
    {"swift", TargetLanguage::Swift, "swift", &kuv_test::ios, true,
     [](const fs::path& dir, std::string_view name) {
       return request<kuv::SwiftOptions, &kuv::Compiler::to_swift>(kuv_test::ios(), dir, name,
                                                                   "swift");
     },
     &kuv_test::swift_request_chain},
};

// Comments at both ends and inside, a top-level block and a labelled
// statement, names in several roles.
constexpr std::string_view kSource =
    "// leading\n"
    "export function total(price: number, count: number): number {\n"
    "  return price * count; // inside\n"
    "}\n"
    "{\n"
    "  const sum = total(2, 3);\n"
    "}\n"
    "outer: for (const item of [1, 2]) { if (item > 1) break outer; }\n"
    "class Cart { items: number[] = []; }\n"
    "// trailing\n";

// The top-level keys of a compact JSON object with their values' texts, in
// order: enough to compare a map's parts.
std::vector<std::pair<std::string, std::string>> members(std::string_view json) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 1;  // past "{"
  while (i < json.size() && json[i] == '"') {
    const size_t key_end = json.find('"', i + 1);
    std::string key(json.substr(i + 1, key_end - i - 1));
    size_t start = key_end + 2;  // past '":'
    size_t at = start;
    int depth = 0;
    bool in_string = false;
    for (; at < json.size(); ++at) {
      const char c = json[at];
      if (in_string) {
        if (c == '\\')
          ++at;
        else if (c == '"')
          in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth-- == 0) break;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    out.emplace_back(std::move(key), std::string(json.substr(start, at - start)));
    i = at + 1;
  }
  return out;
}

// The map's members without those named.
std::vector<std::pair<std::string, std::string>> members_except(
    std::string_view json, std::initializer_list<std::string_view> left_out) {
  auto all = members(json);
  std::erase_if(all, [&](const auto& member) {
    return std::find(left_out.begin(), left_out.end(), member.first) != left_out.end();
  });
  return all;
}

std::string member(std::string_view json, std::string_view key) {
  for (auto& [name, value] : members(json)) {
    if (name == key) return value;
  }
  return "(absent)";
}

// What a unit printed before its emit.
struct Printed {
  std::string code;
  std::string map;
  std::vector<kuv_common::SourceMapPosition> positions;
  kuv_common::BytePosition end;  // the module's
};

class UnitTest : public kuv_test::ScratchDir {
 protected:
  kuv::Placement placement(const Target& target, std::string_view name) const {
    return kuv::Placement::of((dir / "src").string(), (dir / "src" / name).string(),
                              (dir / "out").string(), target.extname, (dir / "map").string(),
                              false);
  }

  // Loads `name`, parses it as the target's request does, and runs a unit
  // over the parsed module from transform to map. `adjust` changes the map
  // settings of the single-file request before the unit takes them.
  template <class Adjust>
  kuv_common::Result<Printed> print_from_module(const Target& target, std::string_view name,
                                                Adjust adjust, kuv::SwiftEnd end = {}) {
    kuv::Compiler& compiler = target.compiler();
    kuv_common::InternScope interning;
    kuv::RequestFiles files(compiler);
    auto file = files.load_file((dir / "src" / name).string());
    if (!file) return std::unexpected(file.error());
    kuv_parser::TypeScriptFlags flags;
    flags.decorators = true;
    flags.allow_import_without_specifiers = target.bare_imports;
    return kuv::util::run_with_diagnostics(
        compiler.source_registry(), kuv::util::HandlerOpts{kuv::util::ColorChoice::Never, false},
        [&](kuv_common::DiagnosticHandler& handler) -> kuv_common::Result<Printed> {
          auto module = compiler.parse(**file, handler, &compiler.comments(), flags);
          if (!module) return std::unexpected(module.error());
          const kuv_common::BytePosition module_end = module->span.hi;
          kuv::Placement placed = placement(target, name);
          kuv::MapSettings map = kuv::MapSettings::of_file(**file, placed);
          adjust(map);
          kuv::Unit unit(compiler, *module, &compiler.comments(), std::move(placed), std::move(map),
                         end);
          auto run = [&]() -> kuv_common::Result<void> {
            if (auto done = unit.transform(
                    [&](kuv_ast::Module& m) { return target.chain(compiler, m, kPackage); });
                !done) {
              return done;
            }
            if (auto done = unit.print(target.language); !done) return done;
            return unit.map();
          }();
          if (!run) return std::unexpected(run.error());
          return Printed{unit.output().code, unit.output().map.value_or("(none)"), unit.positions(),
                         module_end};
        });
  }

  kuv_common::Result<Printed> print_from_module(const Target& target, std::string_view name) {
    return print_from_module(target, name, [](kuv::MapSettings&) {});
  }
};

TEST_F(UnitTest, AUnitFromAParsedModulePrintsWhatTheRequestWrites) {
  const std::pair<const char*, std::string_view> sources[] = {
      {"cart.kuv", kSource},
      // No items: the print steps' empty-module edge.
      {"empty.kuv", ""},
  };
  for (const Target& target : kTargets) {
    for (const auto& [name, text] : sources) {
      SCOPED_TRACE(std::string(target.name) + " " + name);
      write(dir / "src" / name, text);
      auto written = target.request(dir, name);
      ASSERT_TRUE(written) << written.error().render();
      const std::string code = read_text(dir / "out" / written->filename);
      const std::string map = read_text(dir / "map" / (written->filename + ".map"));
      ASSERT_FALSE(map.empty());

      auto printed = print_from_module(target, name);
      ASSERT_TRUE(printed) << printed.error().render();
      EXPECT_EQ(printed->code, code);
      EXPECT_EQ(printed->map, map);
    }
  }
}

TEST_F(UnitTest, AUnitFromAModuleRefusesAPlacementOutsideItsDirectoryBeforeTheChain) {
  kuv_ast::Module module;
  struct Case {
    const char* filename;
    const char* extname;
    const char* message;
  } cases[] = {
      {"lib/cart.kuv", "kt", "output path escapes outDir: ../lib/cart.kuv"},
      {"src/cart.kuv", "/../../x", "output.extname holds a path separator: /../../x"},
  };
  for (const auto& c : cases) {
    kuv::Placement placed = kuv::Placement::of((dir / "src").string(), (dir / c.filename).string(),
                                               (dir / "out").string(), c.extname, "", false);
    kuv::Unit unit(kuv_test::android(), module, nullptr, std::move(placed), kuv::MapSettings{});
    bool chain_ran = false;
    auto transformed = unit.transform([&](kuv_ast::Module&) -> kuv_common::Result<void> {
      chain_ran = true;
      return {};
    });
    ASSERT_FALSE(transformed) << c.filename;
    EXPECT_EQ(transformed.error().message(), c.message);
    EXPECT_FALSE(chain_ran);
  }
}

TEST_F(UnitTest, MapSettingsChangeOnlyWhatTheyName) {
  write(dir / "src/cart.kuv", kSource);
  const std::string source_path = (dir / "src/cart.kuv").string();
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.name);
    auto base = print_from_module(target, "cart.kuv");
    ASSERT_TRUE(base) << base.error().render();
    EXPECT_EQ(member(base->map, "sources"), "[\"" + source_path + "\"]");
    EXPECT_NE(member(base->map, "names"), "[]");
    EXPECT_EQ(member(base->map, "sourcesContent"), "(absent)");

    struct Case {
      const char* what;
      void (*adjust)(kuv::MapSettings&, const fs::path& dir);
      // The members that may differ, and what the changed ones hold.
      std::initializer_list<std::string_view> changed;
      std::vector<std::pair<std::string_view, std::string>> expected;
    } cases[] = {
        {"sources named relative to the base directory",
         [](kuv::MapSettings& map, const fs::path&) { map.source_name.reset(); },
         {"sources"},
         {{"sources", "[\"cart.kuv\"]"}}},
        {"another base directory",
         [](kuv::MapSettings& map, const fs::path& dir) {
           map.source_name.reset();
           map.base_dir = dir.string();
         },
         {"sources"},
         {{"sources", "[\"src/cart.kuv\"]"}}},
        {"no base directory: the display name",
         [](kuv::MapSettings& map, const fs::path&) {
           map.source_name.reset();
           map.base_dir.reset();
         },
         {"sources"},
         {{"sources", "[\"" + source_path + "\"]"}}},
        {"a fixed name wins over the base directory",
         [](kuv::MapSettings& map, const fs::path&) {
           map.source_name = "fixed.kuv";
           map.base_dir = "/elsewhere";
         },
         {"sources"},
         {{"sources", "[\"fixed.kuv\"]"}}},
        {"texts embedded",
         [](kuv::MapSettings& map, const fs::path&) { map.inline_sources = true; },
         {"sourcesContent"},
         {{"sourcesContent", "[" +
                                 [] {
                                   std::string quoted;
                                   kuv_common::append_json_string(quoted, kSource);
                                   return quoted;
                                 }() +
                                 "]"}}},
        // Without names the mappings lose their name fields, and nothing
        // else: the same segments in the same places.
        {"no names",
         [](kuv::MapSettings& map, const fs::path&) { map.collect_names = false; },
         {"names", "mappings"},
         {{"names", "[]"}}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      auto changed =
          print_from_module(target, "cart.kuv", [&](kuv::MapSettings& map) { c.adjust(map, dir); });
      ASSERT_TRUE(changed) << changed.error().render();
      EXPECT_EQ(changed->code, base->code);
      EXPECT_EQ(members_except(changed->map, c.changed), members_except(base->map, c.changed));
      for (const auto& [key, value] : c.expected) EXPECT_EQ(member(changed->map, key), value);
    }

    auto unnamed = print_from_module(target, "cart.kuv",
                                     [](kuv::MapSettings& map) { map.collect_names = false; });
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->positions.size(), base->positions.size());
    EXPECT_LT(member(unnamed->map, "mappings").size(), member(base->map, "mappings").size());
  }
}

TEST_F(UnitTest, TheSwiftEndStepChangesOnlyWhatItNames) {
  const Target& swift = kTargets[1];
  const auto none = [](kuv::MapSettings&) {};
  struct Case {
    const char* name;
    std::string_view text;
    // Whether the end position is recorded: a position asked for at the
    // start of a line waits for the line's first text, so after a final
    // line break it is dropped.
    bool end_recorded;
  } cases[] = {
      {"cart.kuv", kSource, false},
      {"empty.kuv", "", false},
      // The top-level block's trailing comment is written after its line
      // break, and nothing follows it.
      {"block.kuv", "{} /* end */", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(dir / "src" / c.name, c.text);
    auto base = print_from_module(swift, c.name, none);
    ASSERT_TRUE(base) << base.error().render();

    // The Swift writer defers no ";", so committing adds nothing.
    auto committed = print_from_module(swift, c.name, none, kuv::SwiftEnd{true, false});
    ASSERT_TRUE(committed) << committed.error().render();
    EXPECT_EQ(committed->code, base->code);
    EXPECT_EQ(committed->map, base->map);

    for (const kuv::SwiftEnd end : {kuv::SwiftEnd{false, true}, kuv::SwiftEnd{true, true}}) {
      auto ended = print_from_module(swift, c.name, none, end);
      ASSERT_TRUE(ended) << ended.error().render();
      EXPECT_EQ(ended->code, base->code);
      ASSERT_EQ(ended->positions.size(), base->positions.size() + (c.end_recorded ? 1 : 0));
      EXPECT_TRUE(
          std::equal(base->positions.begin(), base->positions.end(), ended->positions.begin()));
      EXPECT_EQ(members_except(ended->map, {"mappings"}), members_except(base->map, {"mappings"}));
      if (!c.end_recorded) {
        EXPECT_EQ(ended->map, base->map);
        continue;
      }
      // One more mapping: the module's end, at the end of the code.
      const auto& last = ended->positions.back();
      const size_t line_start = base->code.rfind('\n') + 1;  // 0 without a break
      EXPECT_EQ(last.line,
                static_cast<uint32_t>(std::count(base->code.begin(), base->code.end(), '\n')));
      EXPECT_EQ(last.column, base->code.size() - line_start);
      EXPECT_EQ(last.pos, base->end);
      EXPECT_GT(member(ended->map, "mappings").size(), member(base->map, "mappings").size());
    }
  }
}

}  // namespace unit_test
