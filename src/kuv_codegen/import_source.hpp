// Source text that the printers write where no escape can stand: module
// sources and, in Kotlin, property names in backticks. Both back ends print
// an `import` line's source without quotes (`import a.b.C;`, `import
// Foundation;`), so a source is only safe to print when it cannot end the
// line, open a literal or a comment, or start another statement: one check,
// shared by both printers (imports, re-exports, `export *`) and by the
// requests' `output.imports` entries, prints only the forms an import line
// holds as written and refuses every other source before its line is
// printed.
#pragma once

#include <optional>
#include <string_view>

#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_common/span.hpp"

namespace kuv_codegen {

// A character of a source that no Kotlin or Swift import path can hold.
struct UnprintableImportChar {
  char32_t code = 0;  // the code point; the byte when `utf8` is false
  bool utf8 = true;   // false: a byte that starts no well-formed UTF-8 sequence
};

// The first character of `source` that no import path can hold: a quote
// (`"`, `'`, `` ` ``), `;`, a backslash, white space (Unicode's, the
// lexer's byte-order mark too), a control character (U+0000..U+001F, U+007F,
// U+0080..U+009F), or a byte that is not UTF-8. None when the whole source
// prints as written.
std::optional<UnprintableImportChar> unprintable_import_char(std::string_view source);

// Whether `source` has a form an import line holds as written: names (as
// the source language writes them) joined by single dots, with an optional
// final ".*" (`kotlinx.coroutines.*`), or a relative path: "." or "..",
// alone or followed by "/" and segments of names, digits, dots and dashes
// between single slashes (`./a`, `../lib/util-v1.uts`, `./`). Neither form
// can hold "/*", "*/" or "//", which would open a comment that a later
// "*/" in any string of the output closes.
bool printable_import_path(std::string_view source);

// Whether `package` is empty (no package line) or names joined by dots.
bool printable_package_name(std::string_view package);

// Fails when `source` holds such a character: "<what> \"<source>\" holds
// U+0022, which no Kotlin or Swift import can hold" (or "holds the byte
// 0xFF, which is not UTF-8"), or, its characters all printable, when it has
// no form `printable_import_path` accepts: "<what> \"<source>\" is neither
// names joined by dots ... nor a relative path ...". The message ends in ",
// at <file>:<line>:<column>" when `registry` finds the position `at` (looked
// up only on failure). The source is shown with its quotes and backslashes
// escaped and its white space (but the plain space) and control characters
// written as \u{...}, so that the message shows what the text held.
kuv_common::Result<void> check_import_source(std::string_view what, std::string_view source,
                                             const kuv_common::SourceRegistry* registry = nullptr,
                                             kuv_common::BytePosition at = {});

// The same check of the `output.package` option, which is printed as bare
// text too (Kotlin's `package` line, the Objective-C names of a Swift
// plugin's classes): "the output.package \"<package>\" holds U+003B, which
// no Kotlin or Swift package name can hold", or "... is not names joined by
// dots, ..." for any other form than `printable_package_name` accepts.
kuv_common::Result<void> check_package_name(std::string_view package);

// The `output.package` of a Swift plugin, which prefixes the Objective-C
// names of its classes (`@objc(<package><Name>)`): an Objective-C name holds
// no dot, so the package is one name or empty. Fails as
// `check_package_name` does, and otherwise on a dot: "the output.package
// \"<package>\" is not one name, the form a Swift plugin's Objective-C
// name prefix can hold".
kuv_common::Result<void> check_objc_prefix(std::string_view package);

// Kotlin writes a property name that is not a plain name in backticks, and
// nothing can escape a character there: a name holding a backtick or a
// control character (line breaks among them) would end the name early, so
// it is refused: "<what> \"<name>\" holds U+0060, which no Kotlin name in
// backticks can hold", with ", at <file>:<line>:<column>" as above.
kuv_common::Result<void> check_backticked_name(std::string_view what, std::string_view name,
                                               const kuv_common::SourceRegistry* registry = nullptr,
                                               kuv_common::BytePosition at = {});

}  // namespace kuv_codegen
