// Blocks that stand as statements among others are bare braces to both
// targets' compilers, and both read them as something else: Kotlin as a
// lambda that is built and never called, Swift as a closure it refuses. This
// pass makes each such block the body of a statement under a label the
// target's printer writes as a keyword that runs the block in place
// (Kotlin's `run { ... }`, Swift's `do { ... }`), so that it still runs and
// still keeps its names in their own scope.
//
// The blocks that are part of a statement's syntax stay as they are: bodies
// of functions, loops, `if`, `try` and `catch`, and the body of a statement
// already under the label. A block under any other label is labelled too,
// under that label. Where the targets differ, the settings say:
//
//   kLabel        the label the printer writes as the keyword;
//   kModuleItems  whether blocks among the module's items are labelled (the
//                 Kotlin back end makes its own run blocks of them);
//   kCaseBodies   whether blocks directly in a switch case's statements are
//                 labelled (Kotlin's `when` branch body is the case's one
//                 statement, so it stays a plain block there);
//   SkipTypes     the set of type-syntax operations the walk skips.
//
// The members are defined in label_bare_blocks_impl.hpp, which a back end
// includes in the one source that instantiates the pass with its settings.
#pragma once

#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"

namespace kuv_transforms {

template <class Settings>
class LabelBareBlocks : public Settings::template SkipTypes<LabelBareBlocks<Settings>> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts);
  void visit_mut_switch_case(kuv_ast::SwitchCase& c);
  void visit_mut_labeled_stmt(kuv_ast::LabeledStmt& s);
};

}  // namespace kuv_transforms
