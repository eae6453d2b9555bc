/*
 * Throws internal failures with their place and stack attached, and turns a caught exception into
 * the text of a rejected request. The location and backtrace are captured while the exception is
 * constructed and travel inside it to report_internal_failure. That function counts the failure
 * and, if the debug hook is set, prints the details to standard output. The hook flag and the
 * counter are process-wide atomics.
 */
#include "kuv_common/failure.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kuv_common/debug_text.hpp"

namespace kuv_common {
namespace {

std::atomic<bool> debug_hook{false};
std::atomic<unsigned long long> failures_reported{0};

std::string format_location(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
         std::to_string(where.column());
}

// A short write resumes at the first unwritten byte; an error or a zero result drops the rest.
void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// The stack is recorded here because unwinding will have discarded the failing frames by the time
// a handler runs.
InternalFailure::InternalFailure(const std::string& message, std::source_location where)
    : std::runtime_error(message),
      location_(format_location(where)),
      backtrace_(capture_backtrace()) {}

void internal_failure(const std::string& message, std::source_location where) {
  throw InternalFailure(message, where);
}

std::string capture_backtrace() {
  void* frames[64];
  int count = ::backtrace(frames, 64);
  std::string out;
  char** symbols = ::backtrace_symbols(frames, count);
  for (int i = 0; i < count; ++i) {
    out += "  ";
    out += std::to_string(i);
    out += ": ";
    // backtrace_symbols returns null when it cannot allocate; the raw addresses are listed then.
    if (symbols) {
      out += symbols[i];
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%p", frames[i]);
      out += buf;
    }
    out += '\n';
  }
  std::free(symbols);  // allocated by the C library's backtrace_symbols
  return out;
}

void install_debug_failure_hook() { debug_hook.store(true); }
bool debug_failure_hook_installed() { return debug_hook.load(); }

unsigned long long internal_failures_reported() {
  return failures_reported.load(std::memory_order_relaxed);
}

std::string report_internal_failure(std::exception_ptr failure) {
  std::string message, location, backtrace;
  bool has_text = true;
  try {
    std::rethrow_exception(failure);
  } catch (const InternalFailure& e) {
    // This handler must precede the std::exception one, which would also match and lose the
    // location and backtrace.
    message = e.what();
    location = e.location();
    backtrace = e.backtrace();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (const std::string& s) {
    message = s;
  } catch (const char* s) {
    message = s;
  } catch (...) {
    has_text = false;
  }
  // Other exception types carry no stack, so this one shows where the failure is reported, not
  // where it was thrown.
  if (backtrace.empty()) backtrace = capture_backtrace();
  static std::mutex report_lock;
  // Keeps reports from different threads from interleaving, as write_all may need several writes
  // for one.
  std::lock_guard guard(report_lock);
  failures_reported.fetch_add(1, std::memory_order_relaxed);
  if (debug_hook.load()) {
    std::string info =
        "FailureInfo { message: " + (has_text ? debug_string(message) : std::string("None")) +
        ", location: " + (location.empty() ? std::string("None") : debug_string(location)) + " }";
    write_all(1, "Panic: " + info + "\nBacktrace: \n" + backtrace + "\n");
  }
  return has_text ? "failed to handle: " + message : "failed to handle with unknown panic message";
}

}  // namespace kuv_common
