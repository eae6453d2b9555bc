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

#include <functional>
#include <optional>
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

// A module's parse in two parts read at the same time: the items from `at`
// on (a token at the start of a line) are parsed apart, by
// parse_module_tail, while parse_file_as_module_joined reads those before
// it. When that parse's item loop stands at the module's top level with its
// current token starting at `at`, it asks `take` for the end of the last
// token of the items parsed apart: given, the parse ends there (`joined` is
// set, the module's span ends at that end and its body holds the items
// before `at`); none, it reads on as parse_file_as_module does. A loop that
// passes `at` inside an item reads on without asking. Neither part depends
// on the other's state: between two items at the top level of a module the
// parser holds nothing an item after them reads (the lexer's brackets and
// contexts are checked), so the items read apart are those a whole parse
// reads.
struct ModuleJoin {
  kuv_common::BytePosition at;
  std::function<std::optional<kuv_common::BytePosition>()> take;
  bool joined = false;
  kuv_common::BytePosition end{};  // what `take` gave
};
PResult<kuv_ast::Module> parse_file_as_module_joined(const kuv_common::SourceFileEntry& file,
                                                     Syntax syntax, kuv_ast::EsVersion target,
                                                     std::vector<Error>& recovered_errors,
                                                     ModuleJoin& join);

// A place to split a module's parse at (see ModuleJoin): the first line at
// or after byte `from` of `text` (and before byte `until`) that starts, in
// its first column, with a word that usually begins a top-level item
// (`export`, `function`, `class`, `const` and the like) followed by a space;
// its offset, or none. Any line start would do: the join only takes place
// where the parse really stands between two items.
std::optional<size_t> find_module_split(std::string_view text, size_t from, size_t until);

// The items of `file` from `at` to its end, parsed as the items of a module
// are, and the end of their last token; none when that parse reports
// anything, fails, or `at` holds no token. Comments are not collected.
struct ModuleTail {
  std::vector<kuv_ast::ModuleItem> body;
  kuv_common::BytePosition end;
};
std::optional<ModuleTail> parse_module_tail(const kuv_common::SourceFileEntry& file, Syntax syntax,
                                            kuv_ast::EsVersion target, kuv_common::BytePosition at);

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
