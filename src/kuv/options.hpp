// Request options: the records that each request reads from the JSON text
// the host passes. The reader (kuv_common/json_record) fills them; its
// failure messages and positions are part of the interface.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kuv_common/interned_str.hpp"
#include "kuv_common/json_record.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv {

// A field of a record: its JSON key and where it is stored.
template <auto Member>
using OptionField = kuv_common::RecordField<Member>;

struct ParseOptions {
  bool comments = false;
  std::optional<std::string> filename;
  bool allow_import_without_specifiers = false;
  bool no_color = false;

  static constexpr std::string_view kName = "struct ParseOptions";
  static constexpr auto fields() {
    return std::tuple{
        OptionField<&ParseOptions::comments>{"comments"},
        OptionField<&ParseOptions::filename>{"filename"},
        OptionField<&ParseOptions::allow_import_without_specifiers>{"allowImportWithoutSpecifiers"},
        OptionField<&ParseOptions::no_color>{"noColor"}};
  }
};

// The input records of the two targets have the same keys; they are distinct
// types because failures name the record that was expected.
template <typename Tag>
struct InputOptions {
  bool comments = false;
  std::string root;
  std::string filename;
  std::optional<std::string> file_content;
  std::optional<std::string> file_append_content;
  std::optional<std::string> plugin_id;

  static constexpr std::string_view kName = Tag::kInputName;
  static constexpr auto fields() {
    return std::tuple{OptionField<&InputOptions::comments>{"comments"},
                      OptionField<&InputOptions::root>{"root"},
                      OptionField<&InputOptions::filename>{"filename"},
                      OptionField<&InputOptions::file_content>{"fileContent"},
                      OptionField<&InputOptions::file_append_content>{"fileAppendContent"},
                      OptionField<&InputOptions::plugin_id>{"pluginId"}};
  }
};

// The output records of the two targets share their keys but one: only the
// Kotlin record reads `logFilename` (a Swift options text that holds it has
// an unknown key, skipped like any other).
template <typename Tag>
struct OutputOptions {
  // Stands for a field the record does not have, so that reading it is a
  // compile error rather than a default that nothing could change.
  struct Absent {};

  std::string out_dir;
  std::string package;
  std::vector<kuv_common::InternedStr> imports;
  std::string source_map;
  bool inline_sources_content = false;
  std::string extname;
  [[no_unique_address]] std::conditional_t<Tag::kLogFilename, bool, Absent> log_filename{};
  bool no_color = false;
  bool is_plugin = false;

  static constexpr std::string_view kName = Tag::kOutputName;
  static constexpr auto fields() {
    constexpr auto leading =
        std::tuple{OptionField<&OutputOptions::out_dir>{"outDir"},
                   OptionField<&OutputOptions::package>{"package"},
                   OptionField<&OutputOptions::imports>{"imports"},
                   OptionField<&OutputOptions::source_map>{"sourceMap"},
                   OptionField<&OutputOptions::inline_sources_content>{"inlineSourcesContent"},
                   OptionField<&OutputOptions::extname>{"extname"}};
    constexpr auto trailing = std::tuple{OptionField<&OutputOptions::no_color>{"noColor"},
                                         OptionField<&OutputOptions::is_plugin>{"isPlugin"}};
    if constexpr (Tag::kLogFilename) {
      return std::tuple_cat(
          leading, std::tuple{OptionField<&OutputOptions::log_filename>{"logFilename"}}, trailing);
    } else {
      return std::tuple_cat(leading, trailing);
    }
  }
};

struct KotlinTag {
  static constexpr std::string_view kInputName = "struct InputKotlinOptions";
  static constexpr std::string_view kOutputName = "struct OutputKotlinOptions";
  static constexpr bool kLogFilename = true;
};
struct SwiftTag {
  static constexpr std::string_view kInputName = "struct InputSwiftOptions";
  static constexpr std::string_view kOutputName = "struct OutputSwiftOptions";
  static constexpr bool kLogFilename = false;
};

using InputKotlinOptions = InputOptions<KotlinTag>;
using InputSwiftOptions = InputOptions<SwiftTag>;
using OutputKotlinOptions = OutputOptions<KotlinTag>;
using OutputSwiftOptions = OutputOptions<SwiftTag>;

struct KotlinOptions {
  InputKotlinOptions input;
  OutputKotlinOptions output;

  static constexpr std::string_view kName = "struct KotlinOptions";
  static constexpr auto fields() {
    return std::tuple{OptionField<&KotlinOptions::input>{"input"},
                      OptionField<&KotlinOptions::output>{"output"}};
  }
};

struct SwiftOptions {
  InputSwiftOptions input;
  OutputSwiftOptions output;

  static constexpr std::string_view kName = "struct SwiftOptions";
  static constexpr auto fields() {
    return std::tuple{OptionField<&SwiftOptions::input>{"input"},
                      OptionField<&SwiftOptions::output>{"output"}};
  }
};

// A failure to read options: the message already ends with
// " at line L column C".
using OptionsError = kuv_common::RecordError;

std::expected<ParseOptions, OptionsError> read_parse_options(std::string_view text);
std::expected<KotlinOptions, OptionsError> read_kotlin_options(std::string_view text);
std::expected<SwiftOptions, OptionsError> read_swift_options(std::string_view text);

// Options arrive as bytes; the reader sees them decoded with each ill-formed
// sequence (maximal subpart) replaced by U+FFFD.
using kuv_common::decode_utf8_lossy;

// Values nested deeper than this fail the read instead of exhausting the
// worker's stack.
inline constexpr int kMaxOptionsDepth = kuv_common::kMaxJsonRecordDepth;

}  // namespace kuv
