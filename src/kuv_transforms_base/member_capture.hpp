// Names read in class bodies that the targets would bind to a member.
//
// Kotlin and Swift look a bare name up among the members of the classes
// around it, those they inherit included, before the bindings outside them;
// the source's names never find a member. Where a class body reads a
// binding declared outside it and a member of that class (or of a class
// around it, or of a superclass of either that the file declares) holds the
// same text, the printed program would call the member. A bundle's hygiene
// pass keeps its names off member texts; a single file is renamed here, and
// only where such a read exists: each captured binding takes the first
// numbered form of its text (`label1`, `label2`, ...) that no identifier of
// the module holds. A binding whose text others depend on (one the module
// exports or imports, or a name it declares nowhere) cannot be renamed,
// and the file is refused.
//
// Reads the hygiene tables installed on the calling thread.
#pragma once

#include <optional>
#include <string>

#include "kuv_ast/ast.hpp"
#include "kuv_common/span.hpp"

namespace kuv_transforms_base::member_capture {

// Why a module cannot be printed, and the read it is about.
struct Refusal {
  std::string text;
  kuv_common::BytePosition at;
};

// Renames the captured bindings of a freshly parsed module whose
// identifiers carry no hygiene context yet, and leaves every context empty
// again. A module in which no class body reads a name that one of its
// members holds is only walked once, without changes.
std::optional<Refusal> rename_captured(kuv_ast::Module& module);

}  // namespace kuv_transforms_base::member_capture
