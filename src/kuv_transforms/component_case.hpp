// The case conversion that names generated component classes and prop
// setters: upper camel case, worked out on grapheme clusters (so a letter
// keeps its combining marks) with full Unicode case mapping (so "ß" upper-
// cases to "SS" and a final capital sigma lower-cases to "ς").
//
// Words are separated by "_", "-" and " " (dropped), and also end where a
// lowercase grapheme meets an uppercase one, where a letter of either case
// meets a digit or a digit a letter, and before the last capital of a run of
// capitals that a lowercase grapheme follows ("JSONValue" is "JSON" "Value").
// A change from uppercase to lowercase alone is no boundary. Each word is
// written as its first grapheme upper-cased and the rest lower-cased:
// "my-button" gives "MyButton", "my_button2" "MyButton2", "JSONValue"
// "JsonValue", "a1b" "A1B".
#pragma once

#include <string>
#include <string_view>

#include "kuv_common/error.hpp"

namespace kuv_transforms::component {

// `text` must be UTF-8. Fails only when the platform's Unicode services
// cannot be set up; the message, like every pass's, carries no
// "failed to handle" (the chain's runner puts it in front).
kuv_common::Result<std::string> to_upper_camel_case(std::string_view text);

// `text` with its first character (code point, not grapheme) upper-cased by
// the same full case mapping, which may give more than one character ("ß"
// gives "SS"); the rest stays as it is. `text` must be UTF-8.
std::string upper_case_first(std::string_view text);

}  // namespace kuv_transforms::component
