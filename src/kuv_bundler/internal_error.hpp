// A broken invariant of the bundler, returned as a value instead of thrown:
// for steps whose callers pass errors on (module ordering, alias inlining,
// finalizing, wrapping); code with no error to return throws instead (the
// rule is in bundler/bundler.hpp).
// It is reported as every internal failure is (a line on standard error, or
// the debug hook's report) and carries the text a request shows for one:
// "failed to handle: " and the message.
#pragma once

#include <exception>
#include <expected>
#include <source_location>
#include <string>
#include <utility>

#include "kuv_common/error.hpp"
#include "kuv_common/failure.hpp"

namespace kuv_bundler {

inline std::unexpected<kuv_common::Error> internal_error(
    std::string message, std::source_location where = std::source_location::current()) {
  const std::exception_ptr failure =
      std::make_exception_ptr(kuv_common::InternalFailure(std::move(message), where));
  return kuv_common::fail(kuv_common::Error(kuv_common::report_internal_failure(failure)));
}

}  // namespace kuv_bundler
