// The parser's entry points: the only ways in which the rest of the system
// parses source text. Each parses the text of one source file into a module,
// a script or one expression.
//
// Errors come back in two ways. A fatal error ends the parse and is the
// result; recorded (recoverable) errors are appended to `recovered_errors`
// whether the parse succeeded or failed, so a caller must look at both. A
// fatal error is never also added to the list.
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/error.hpp"
#include "kuv_parser/syntax.hpp"

namespace kuv_parser {

// Module code: strict, `await` reserved, imports and exports accepted. A
// leading `#!` line is skipped.
PResult<kuv_ast::Module> parse_file_as_module(const kuv_common::SourceFileEntry& file,
                                              Syntax syntax, kuv_ast::EsVersion target,
                                              kuv_common::CommentStore* comments,
                                              std::vector<Error>& recovered_errors);

// Script code. Errors that count only in module or strict code are dropped
// unless the script turns strict. A leading `#!` line is skipped.
PResult<kuv_ast::Script> parse_file_as_script(const kuv_common::SourceFileEntry& file,
                                              Syntax syntax, kuv_ast::EsVersion target,
                                              kuv_common::CommentStore* comments,
                                              std::vector<Error>& recovered_errors);

// One comma expression; whatever follows it is not examined.
PResult<kuv_ast::Box<kuv_ast::Expr>> parse_file_as_expr(const kuv_common::SourceFileEntry& file,
                                                        Syntax syntax, kuv_ast::EsVersion target,
                                                        kuv_common::CommentStore* comments,
                                                        std::vector<Error>& recovered_errors);

}  // namespace kuv_parser
