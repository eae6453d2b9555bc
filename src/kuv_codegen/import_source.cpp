#include "kuv_codegen/import_source.hpp"

#include <cstdio>
#include <string>

#include "kuv_ast/ident_chars.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_common/white_space.hpp"

namespace kuv_codegen {

namespace {

// Control characters and white space: what a message cannot show as it is.
bool invisible(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) ||
         kuv_common::is_white_space(c, kuv_common::WhiteSpace::Unicode) ||
         kuv_common::is_white_space(c, kuv_common::WhiteSpace::Source);
}

bool refused(char32_t c) {
  switch (c) {
    case '"':
    case '\'':
    case '`':
    case ';':
    case '\\':
      return true;
    default:
      return invisible(c);
  }
}

std::string hex(const char* format, unsigned value) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, format, value);
  return std::string(buf, static_cast<size_t>(n));
}

std::string describe(UnprintableImportChar c, std::string_view holder) {
  const auto code = static_cast<unsigned>(c.code);
  return c.utf8 ? hex("U+%04X", code) + ", which no " + std::string(holder) + " can hold"
                : "the byte " + hex("0x%02X", code) + ", which is not UTF-8";
}

// The source as the message shows it: readable where it is printable, and
// unambiguous where it is not.
std::string shown(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size();) {
    const kuv_common::Utf8Char d = kuv_common::decode_utf8(source, i);
    if (!d.ok) {
      out += hex("\\x{%02X}", static_cast<unsigned char>(source[i]));
      ++i;
      continue;
    }
    if (d.c == '"' || d.c == '\\') {
      out += '\\';
      out += static_cast<char>(d.c);
    } else if (d.c != ' ' && invisible(d.c)) {
      out += hex("\\u{%04X}", static_cast<unsigned>(d.c));
    } else {
      out.append(source.substr(i, d.len));
    }
    i += d.len;
  }
  return out;
}

// The refusal the checks share: "<what> \"<text>\" <why>", then ", at
// <file>:<line>:<column>" when `registry` finds `at`.
std::unexpected<kuv_common::Error> refusal(std::string_view what, std::string_view text,
                                           std::string_view why,
                                           const kuv_common::SourceRegistry* registry,
                                           kuv_common::BytePosition at) {
  std::string message = std::string(what) + " \"" + shown(text) + "\" " + std::string(why);
  if (registry != nullptr) {
    if (std::optional<std::string> where = registry->position_text(at)) message += ", at " + *where;
  }
  return kuv_common::fail(std::move(message));
}

// Fails with the message the checks share when `bad` holds a character:
// `holder` names the printed form that cannot hold it.
kuv_common::Result<void> refuse_text(std::optional<UnprintableImportChar> bad,
                                     std::string_view what, std::string_view text,
                                     std::string_view holder,
                                     const kuv_common::SourceRegistry* registry,
                                     kuv_common::BytePosition at) {
  if (!bad) return {};
  return refusal(what, text, "holds " + describe(*bad, holder), registry, at);
}

// The first control character or backtick of `name`. Bytes that are not
// UTF-8 are left to the printer, which writes them as U+FFFD.
std::optional<UnprintableImportChar> unprintable_backticked_char(std::string_view name) {
  for (size_t i = 0; i < name.size();) {
    const kuv_common::Utf8Char d = kuv_common::decode_utf8(name, i);
    if (!d.ok) {
      ++i;
      continue;
    }
    if (d.c == '`' || d.c <= 0x1F || (d.c >= 0x7F && d.c <= 0x9F)) {
      return UnprintableImportChar{d.c, true};
    }
    i += d.len;
  }
  return std::nullopt;
}

// A name as the source writes one: a start character, then name characters.
// Leaves `i` past it; false when none starts at `i`.
bool read_name(std::string_view text, size_t& i) {
  size_t at = i;
  bool first = true;
  while (at < text.size()) {
    const kuv_common::Utf8Char d = kuv_common::decode_utf8(text, at);
    if (!d.ok || !(first ? kuv_ast::is_ident_start(d.c) : kuv_ast::is_ident_part(d.c))) break;
    at += d.len;
    first = false;
  }
  if (first) return false;
  i = at;
  return true;
}

// Names joined by single dots, and with `star` an optional final ".*".
bool dotted_names(std::string_view text, bool star) {
  size_t i = 0;
  for (;;) {
    if (star && text.substr(i) == "*" && i > 0) return true;
    if (!read_name(text, i)) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    ++i;
  }
}

// A path segment of a relative source: names, digits, dots and dashes.
bool segment_char(char32_t c) { return c == '.' || c == '-' || kuv_ast::is_ident_part(c); }

// "." or "..", alone or followed by "/" and segments between single
// slashes (the last one may be empty: "./"). No "*" and no "//" can stand
// in it, so no comment can start.
bool relative_path(std::string_view text) {
  size_t i = text.starts_with("../") ? 3 : text.starts_with("./") ? 2 : 0;
  if (i == 0) return text == "." || text == "..";
  while (i < text.size()) {
    const size_t segment = i;
    while (i < text.size() && text[i] != '/') {
      const kuv_common::Utf8Char d = kuv_common::decode_utf8(text, i);
      if (!d.ok || !segment_char(d.c)) return false;
      i += d.len;
    }
    if (i == segment) return false;  // "//"
    if (i < text.size()) ++i;        // past "/"
  }
  return true;
}

}  // namespace

bool printable_import_path(std::string_view source) {
  return dotted_names(source, true) || relative_path(source);
}

bool printable_package_name(std::string_view package) {
  return package.empty() || dotted_names(package, false);
}

std::optional<UnprintableImportChar> unprintable_import_char(std::string_view source) {
  for (size_t i = 0; i < source.size();) {
    const kuv_common::Utf8Char d = kuv_common::decode_utf8(source, i);
    if (!d.ok) return UnprintableImportChar{static_cast<unsigned char>(source[i]), false};
    if (refused(d.c)) return UnprintableImportChar{d.c, true};
    i += d.len;
  }
  return std::nullopt;
}

kuv_common::Result<void> check_import_source(std::string_view what, std::string_view source,
                                             const kuv_common::SourceRegistry* registry,
                                             kuv_common::BytePosition at) {
  if (auto chars = refuse_text(unprintable_import_char(source), what, source,
                               "Kotlin or Swift import", registry, at);
      !chars) {
    return chars;
  }
  if (printable_import_path(source)) return {};
  return refusal(what, source,
                 "is neither names joined by dots (a final \".*\" allowed) nor a relative "
                 "path (\"./\" or \"../\", then names, dots and dashes between single "
                 "slashes), the forms a Kotlin or Swift import can hold",
                 registry, at);
}

kuv_common::Result<void> check_package_name(std::string_view package) {
  if (auto chars = refuse_text(unprintable_import_char(package), "the output.package", package,
                               "Kotlin or Swift package name", nullptr, {});
      !chars) {
    return chars;
  }
  if (printable_package_name(package)) return {};
  return refusal("the output.package", package,
                 "is not names joined by dots, the form a Kotlin or Swift package name can "
                 "hold",
                 nullptr, {});
}

kuv_common::Result<void> check_objc_prefix(std::string_view package) {
  if (auto name = check_package_name(package); !name) return name;
  if (package.find('.') == std::string_view::npos) return {};
  return refusal("the output.package", package,
                 "is not one name, the form a Swift plugin's Objective-C name prefix can hold",
                 nullptr, {});
}

kuv_common::Result<void> check_backticked_name(std::string_view what, std::string_view name,
                                               const kuv_common::SourceRegistry* registry,
                                               kuv_common::BytePosition at) {
  return refuse_text(unprintable_backticked_char(name), what, name, "Kotlin name in backticks",
                     registry, at);
}

}  // namespace kuv_codegen
