// The modules a bundle's loader makes from files that are not dialect
// source: resources under a "static" folder and JSON files.
#pragma once

#include <string>
#include <string_view>

#include "kuv_ast/ast.hpp"
#include "kuv_common/diagnostics.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_node_bundler {

// Whether a path relative to the root names a resource: one of its
// components is exactly "static".
bool is_resource_path(std::string_view relative);

// `text` as the body of a single-quoted literal: backslashes, quotes, line
// terminators and control characters escaped, everything else as it is.
std::string single_quoted(std::string_view text);

// The text a resource file is registered with: a module whose default export
// asks the runtime for the resource's path.
std::string resource_module_text(std::string_view relative);

// That module as a tree, every node without a source position (generated
// code has nothing to map to), the path a literal whatever characters it
// holds.
kuv_ast::Module resource_module(std::string_view relative);

// A JSON file's value as a module: `export default <value>`, or, for a
// bundle that handles CommonJS, `module.exports = <value>`. A text that does
// not parse is reported on `handler` as any syntax error is (the file, its
// line and column, the source marked), and fails with "failed to load json
// file at <name>" over the parse error, its place told in the file's lines.
kuv_common::Result<kuv_ast::Module> json_module(const kuv_common::SourceFileEntry& file,
                                                bool handle_require,
                                                kuv_common::DiagnosticHandler& handler);

}  // namespace kuv_node_bundler
