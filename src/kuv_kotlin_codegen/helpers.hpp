// Small pure functions of the Kotlin emitter: string-literal quoting that
// yields a Kotlin literal with the source's value, template text for raw
// strings, the shortest number text, and the tests that decide where a blank
// is needed between two pieces of text. None of them fails.
#pragma once

#include <string>
#include <string_view>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_codegen/codegen.hpp"
#include "kuv_codegen/printer_helpers.hpp"
#include "kuv_common/comment_store.hpp"

namespace kuv_kotlin_codegen {

// The value `text` (UTF-8; lone surrogates as the lexer's "\u{D8xx}" /
// "\uD8xx" escape text are kept as such) as an escaped Kotlin string literal:
// `\\`, `\"`, `\$`, `\n`, `\r`, `\t`, `\b`, `\uXXXX` for other control
// characters and lone surrogates, every other character as itself.
std::string get_quoted_utf16(std::string_view text, kuv_ast::EsVersion target);
// `text` taken as plain characters (a backslash is always a backslash) as an
// escaped Kotlin string literal, escaped as by `get_quoted_utf16`.
std::string get_double_quoted(std::string_view text);
// Text of one template element (its raw source text) inside a Kotlin raw
// string: escapes become the characters they stand for, `$` becomes
// `${'$'}`, characters a raw string cannot hold become `${"\r"}`-style holes
// and every `"""` run is broken.
std::string get_template_element_from_raw(std::string_view raw, bool ascii_only);
// Quoted Kotlin text (an escaped string, or raw-string text whose characters
// outside ASCII are all in `${"..."}` holes) with every character outside
// ASCII written as `\uXXXX` (a pair of them above U+FFFF).
std::string ascii_only_escapes(std::string_view quoted);
// The shortest text that reads back as `value`.
std::string minify_number(double value);

// Kotlin hard keywords, which need backticks when used as names.
bool is_kotlin_hard_keyword(std::string_view name);

// The spacing tests and printing steps both printers share.
using namespace kuv_codegen;

}  // namespace kuv_kotlin_codegen
