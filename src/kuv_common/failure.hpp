// Internal failures: broken invariants of our own code. They are thrown as
// InternalFailure (which records where it happened and the backtrace of the
// failing thread), caught at the request boundary and turned into a rejected
// request; they never end the host process, nor write to its standard
// streams: a library's output there is the host's to decide. Each one is
// counted, and with the debug hook installed (KUV_DEBUG=1) also reported as
// "Panic: ..." and "Backtrace: ..." on standard output.
#pragma once

#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>

namespace kuv_common {

class InternalFailure : public std::runtime_error {
 public:
  InternalFailure(const std::string& message, std::source_location where);
  const std::string& location() const { return location_; }
  const std::string& backtrace() const { return backtrace_; }

 private:
  std::string location_;
  std::string backtrace_;
};

[[noreturn]] void internal_failure(const std::string& message,
                                   std::source_location where = std::source_location::current());

// The backtrace of the calling thread, one frame a line.
std::string capture_backtrace();

// Replaces the default report with the debug report on standard output.
void install_debug_failure_hook();
bool debug_failure_hook_installed();

// Reports a caught internal failure (see above) and returns its message.
std::string report_internal_failure(std::exception_ptr failure);

// How many internal failures this process has reported: what a test or a
// fuzzing run watches to tell one from a refusal with the same text.
unsigned long long internal_failures_reported();

}  // namespace kuv_common

#define KUV_ASSERT(cond)                                                     \
  do {                                                                       \
    if (!(cond)) ::kuv_common::internal_failure("assertion failed: " #cond); \
  } while (false)
