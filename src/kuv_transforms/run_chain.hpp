// Running a back end's pass chain over a module, with its failures as
// values: a pass that recorded an error fails the run with "failed to handle:
// <its message>", and an internal failure thrown by a pass is reported like
// any internal failure of a request and handed back as its message, so the
// request fails and the process goes on. Either way the module is left
// part-way and must not be printed.
#pragma once

#include <exception>
#include <string>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_visit/combinators.hpp"

namespace kuv_transforms {

template <class Chain>
kuv::Result<void> run_chain(Chain& chain, kuv_ast::Module& module) {
  try {
    if (auto ran = kuv_visit::run_mut(chain, module); !ran) {
      return kuv::fail("failed to handle: " + ran.error().message);
    }
  } catch (...) {
    return kuv::fail(kuv_common::report_internal_failure(std::current_exception()));
  }
  return {};
}

}  // namespace kuv_transforms
