// JSON string literals: the one escaper behind the tree's JSON form, source
// maps and the options reader's messages. Callers keep their own layout; this
// writes only the quoted string.
#pragma once

#include <string>
#include <string_view>

namespace kuv_common {

// Appends `text` as a JSON string literal, quotes included. The quote, the
// backslash and the control characters below U+0020 are escaped (\b \t \n
// \f \r by name, the others as \u00XX with lower-case hex); everything else,
// DEL, U+2028 and U+2029 among it, is copied byte for byte, so UTF-8 text
// stays UTF-8 and ill-formed bytes pass through unchanged.
void append_json_string(std::string& out, std::string_view text);

}  // namespace kuv_common
