// Character references of JSX text and attribute strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kuv_parser::lexer::jsx {

// The code point of a named character reference (the name between `&` and
// `;`), or none when the name is not in the XHTML 1.0 entity set.
std::optional<char32_t> xhtml(std::string_view name);

// The number of names in the set.
size_t xhtml_size();

}  // namespace kuv_parser::lexer::jsx
