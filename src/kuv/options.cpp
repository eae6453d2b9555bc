/*
 * Each reader is one instantiation of the generic JSON record reader, driven by the record's own
 * `fields()` table, so new keys need no change here.
 */
#include "kuv/options.hpp"

namespace kuv {

std::expected<ParseOptions, OptionsError> read_parse_options(std::string_view text) {
  return kuv_common::read_json_record<ParseOptions>(text);
}

std::expected<KotlinOptions, OptionsError> read_kotlin_options(std::string_view text) {
  return kuv_common::read_json_record<KotlinOptions>(text);
}

std::expected<SwiftOptions, OptionsError> read_swift_options(std::string_view text) {
  return kuv_common::read_json_record<SwiftOptions>(text);
}

}  // namespace kuv
