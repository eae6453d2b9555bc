// Small pure functions of the Swift emitter: string quoting that yields a
// Swift literal with the source's value, the text of template pieces inside
// a Swift multi-line string, the shortest number text and the Swift keyword
// test. The spacing tests are shared with the Kotlin printer. None fails.
#pragma once

#include <string>
#include <string_view>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_codegen/codegen.hpp"
#include "kuv_codegen/printer_helpers.hpp"

namespace kuv_swift_codegen {

// The value `text` (UTF-8) as a Swift string literal: `\\`, `\"`, `\0`,
// `\t`, `\n`, `\r`, `\u{X}` for other control characters and U+2028/U+2029,
// every other character as itself (as `\u{X}` with `ascii_only` when outside
// ASCII). The lexer keeps a lone surrogate escape as its text (`\uD800`,
// `\u{D800}`); such text prints as `\u{FFFD}`, which a Swift string can hold.
std::string get_quoted_utf16(std::string_view text, kuv_ast::EsVersion target,
                             bool ascii_only = false);
// `text` taken as plain characters (a backslash is always a backslash),
// escaped as by `get_quoted_utf16`.
std::string get_double_quoted(std::string_view text, bool ascii_only = false);
// The value of one template piece (its raw source text) as text inside a
// Swift multi-line string: escapes become the characters they stand for,
// backslashes and double quotes are escaped (so no `"""` run survives), CR,
// NUL and other control characters become escapes.
std::string get_template_element_from_raw(std::string_view raw, bool ascii_only);
// The shortest text of a number: a leading "0." loses its 0, runs of zeros
// become exponents, integers take hexadecimal when that is shorter.
std::string minify_number(double value);

// Swift keywords, which need backticks when used as a declared name or a
// bare reference.
bool is_swift_keyword(std::string_view name);

// The spacing tests and printing steps both printers share.
using namespace kuv_codegen;

}  // namespace kuv_swift_codegen
