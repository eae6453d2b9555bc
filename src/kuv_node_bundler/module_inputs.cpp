/*
 * Makes module trees for resource paths and JSON files. A resource has two forms, the text from
 * resource_module_text and the tree from resource_module, which must say the same thing; both pass
 * the path through single_quoted so that their literals agree. json_module parses its file as one
 * expression and wraps the value in a single statement, or reports the parse error and fails.
 */
#include "kuv_node_bundler/module_inputs.hpp"

#include <cstdio>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv_node_bundler {

namespace b = kuv_ast::build;

bool is_resource_path(std::string_view relative) {
  size_t start = 0;
  // The bound is inclusive so that the last component is examined like the others. For "a/static"
  // the pieces start at 0 and 2; had the second not matched, start would become 9, past the size
  // of 8, and end the loop. Whole components are compared, so "statics/x" is no resource.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(start, end - start) == "static") return true;
    start = end + 1;
  }
  return false;
}

std::string single_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a plain char may be negative for bytes from 0x80 up, which would then pass
    // the control character test below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\'': out += "\\'"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    // Byte 0x01 becomes \x01. The escape has exactly two digits, so a digit that follows in the
    // text is not drawn into it.
    if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
      continue;
    }
    // U+2028 and U+2029 end a line inside a literal too.
    if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      // The bytes e2 80 a8 are U+2028 in UTF-8 and e2 80 a9 are U+2029. Skipping two here, with
      // the loop's own step, passes all three.
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string resource_module_text(std::string_view relative) {
  return "import { KUVAndroid } from 'io.brenlo.kuv'\nexport default "
         "KUVAndroid.getResourcePath('" +
         single_quoted(relative) + "')\n" + std::string(16, ' ');
}

namespace {

// The value holds the text itself and raw its quoted source spelling: for it's, the value stays
// it's while raw is 'it\'s'.
kuv_ast::Str quoted_str(std::string_view value) {
  kuv_ast::Str str = b::str(kuv_common::InternedStr(value));
  str.raw = kuv_ast::NodeText("'" + single_quoted(value) + "'");
  return str;
}

}  // namespace

kuv_ast::Module resource_module(std::string_view relative) {
  kuv_ast::ImportDecl import{
      .span = {},
      .specifiers = {},
      .src = b::boxed(quoted_str("io.brenlo.kuv")),
      .type_only = false,
      .asserts = std::nullopt,
  };
  import.specifiers.push_back(kuv_ast::ImportSpecifier(kuv_ast::ImportNamedSpecifier{
      .span = {}, .local = b::ident("KUVAndroid"), .imported = std::nullopt, .is_type_only = false}));
  kuv_ast::Expr callee(kuv_ast::MemberExpr{
      .span = {},
      .obj = b::boxed(b::ident_expr("KUVAndroid")),
      .prop = kuv_ast::MemberProp(b::ident("getResourcePath")),
  });
  std::vector<kuv_ast::ExprOrSpread> args;
  args.push_back(b::arg(kuv_ast::Expr(kuv_ast::Lit(quoted_str(relative)))));
  kuv_ast::ExportDefaultExpr exported{
      .span = {},
      .expr = b::boxed(kuv_ast::Expr(b::call(std::move(callee), std::move(args)))),
  };
  kuv_ast::Module module;
  // The import goes before the export, the same order as in resource_module_text.
  module.body.push_back(kuv_ast::ModuleItem(kuv_ast::ModuleDecl(std::move(import))));
  module.body.push_back(kuv_ast::ModuleItem(kuv_ast::ModuleDecl(std::move(exported))));
  return module;
}

kuv_common::Result<kuv_ast::Module> json_module(const kuv_common::SourceFileEntry& file,
                                                bool handle_require,
                                                kuv_common::DiagnosticHandler& handler) {
  std::vector<kuv_parser::Error> recovered;
  auto value = kuv_parser::parse_file_as_expr(file, kuv_parser::Syntax{},
                                              kuv_ast::EsVersion::default_version(), nullptr,
                                              recovered);
  if (!value) {
    // The span's offsets are positions in the registry, which other
    // requests fill too: the message tells lines and columns of the file.
    std::string parse_error = value.error().debug_in(file.text(), file.start_pos());
    // into_diagnostic consumes the error, so the text for the returned failure had to be taken
    // before this call.
    std::move(value.error()).into_diagnostic(handler).emit();
    return kuv_common::fail(kuv_common::Error::with_cause(
        "failed to load json file at " + file.name().text(),
        kuv_common::Error("failed parse json as javascript object: " + std::move(parse_error))));
  }
  kuv_ast::Module module;
  if (handle_require) {
    kuv_ast::Expr target(kuv_ast::MemberExpr{
        .span = {},
        .obj = b::boxed(b::ident_expr("module")),
        .prop = kuv_ast::MemberProp(b::ident("exports")),
    });
    // The assignment takes the expression itself, hence the second dereference that moves it out
    // of its box; the export below takes the box as it is.
    module.body.push_back(kuv_ast::ModuleItem(b::expr_stmt(
        b::assign(kuv_ast::PatOrExpr(b::boxed(std::move(target))), std::move(**value)))));
  } else {
    module.body.push_back(kuv_ast::ModuleItem(kuv_ast::ModuleDecl(
        kuv_ast::ExportDefaultExpr{.span = {}, .expr = std::move(*value)})));
  }
  return module;
}

}  // namespace kuv_node_bundler
