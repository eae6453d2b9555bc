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

RequestFiles::~RequestFiles() {
  for (const auto& file : files_) {
    // Comments first: once the range is free, another request may file its
    // own comments at the same positions.
    compiler_.comments().remove_range(file->start_pos(), file->end_pos());
    compiler_.source_registry()->release(file);
  }
}

kuv::Result<kuv_common::SourceFile> RequestFiles::keep(kuv::Result<kuv_common::SourceFile> file) {
  if (file) files_.push_back(*file);
  return file;
}

kuv::Result<kuv_common::SourceFile> RequestFiles::add_file(kuv_common::FileName name,
                                                           kuv_common::SharedStr text) {
  return keep(compiler_.source_registry()->add_file(std::move(name), std::move(text)));
}

kuv::Result<kuv_common::SourceFile> RequestFiles::load_file(std::string_view path) {
  return keep(compiler_.source_registry()->load_file(path));
}

}  // namespace kuv
