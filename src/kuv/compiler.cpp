#include "kuv/compiler.hpp"

#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv {

Result<kuv_ast::Module> Compiler::parse(const kuv_common::SourceFileEntry& file,
                                        kuv_common::DiagnosticHandler& handler,
                                        kuv_common::CommentStore* comments,
                                        kuv_parser::TypeScriptFlags flags) {
  kuv_common::HygieneScope hygiene(globals_);
  std::vector<kuv_parser::Error> recovered;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(flags),
                                                 kuv_ast::EsVersion::latest(), comments, recovered);
  for (auto& error : recovered) std::move(error).into_diagnostic(handler).emit();
  if (!module) {
    std::move(module.error()).into_diagnostic(handler).emit();
    return fail("Syntax Error");
  }
  if (!recovered.empty()) {
    return fail(
        Error::with_cause("error was recoverable, but proceeding would result in wrong codegen",
                          Error("Syntax Error")));
  }
  return std::move(*module);
}

}  // namespace kuv
