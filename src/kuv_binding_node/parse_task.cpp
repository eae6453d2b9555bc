// `parse(src, options, signal)`: parses the host's text as a module and
// resolves with the tree's JSON form, or rejects with the rendered
// diagnostics.
#include <jemalloc/jemalloc.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "kuv/options.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_ast/json_writer.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_binding_node/compilers.hpp"
#include "kuv_binding_node/registry.hpp"
#include "kuv_binding_node/result_memory.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_common/env.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_binding_node {
namespace {

// The memory a result is written into: the result arena's (see
// result_memory.hpp), grown in place where it can be and cut back to the
// text at the end, so that the host's string takes over the text as it lies
// and no more memory than it needs.
class ResultBuffer final : public kuv_ast::JsonOutput {
 public:
  // Starts with room for `expected` bytes.
  explicit ResultBuffer(size_t expected) : expected_(expected) {}
  ~ResultBuffer() {
    if (data_) result_memory::release(data_);
  }
  ResultBuffer(const ResultBuffer&) = delete;
  ResultBuffer& operator=(const ResultBuffer&) = delete;

  char* grow(size_t, size_t wanted, size_t& capacity) override {
    // The allocator keeps the contents, moving them only when it cannot
    // extend the memory where it is.
    void* p = data_ ? result_memory::reallocate(data_, wanted)
                    : result_memory::allocate(std::max(wanted, expected_));
    // Without room for the expected size, start from what is asked for.
    if (!p && !data_) p = result_memory::allocate(wanted);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity = capacity_ = kuvje_sallocx(data_, 0);
    return data_;
  }

  void finish(size_t size) override {
    size_ = size;
    // Memory past the text is given back where the allocator can do it in
    // place; it then serves other requests instead of waiting for the
    // host's collector with the string.
    if (capacity_ - size >= kTrimBytes) capacity_ = result_memory::shrink(data_, size);
  }

  OwnedText take() { return OwnedText(std::exchange(data_, nullptr), size_); }

 private:
  static constexpr size_t kTrimBytes = 4096;
  size_t expected_;
  char* data_ = nullptr;
  size_t capacity_ = 0, size_ = 0;
};

// Results rarely exceed this many bytes per source byte (comments and white
// space write nothing; names and literals write their spans and text). Room
// for them is cheap: what is not written is never touched and is given back.
// Above the cap, the buffer grows as the text does.
constexpr size_t kExpectedBytesPerSourceByte = 24;
constexpr size_t kMaxExpectedBytes = size_t{256} << 20;

// Results expected to be at most this long are written into memory the
// thread keeps (and keeps no more of than this), then copied out at their
// exact size: a short source's text often outgrows the estimate, which made
// the result memory grow and move, and the host copies a text this short
// and frees it at once. Result memory is past the allocator's thread caches
// (results are usually freed on other threads), so each of those steps took
// its locks; for a source of a few bytes they were a quarter of the call.
constexpr size_t kScratchBytes = size_t{64} << 10;

TaskOutcome write_json_short(const kuv_ast::Module& module) {
  thread_local std::string scratch;
  scratch.clear();
  const kuv_ast::JsonTextInfo info = kuv_ast::serialize_module(module, scratch);
  const auto ascii = info.ascii ? TaskOutcome::Ascii::Yes : TaskOutcome::Ascii::No;
  TaskOutcome outcome;
  if (scratch.size() < kCopiedResultUnits) {
    outcome = TaskOutcome::success(std::string(scratch), ascii);
  } else {
    // A text that is not ASCII is made UTF-16 later where it lies, in
    // twice its size.
    void* p = result_memory::allocate(info.ascii ? scratch.size() : 2 * scratch.size());
    if (!p) throw std::bad_alloc();
    std::memcpy(p, scratch.data(), scratch.size());
    outcome = TaskOutcome::success(OwnedText(static_cast<char*>(p), scratch.size()), ascii);
  }
  if (scratch.capacity() > kScratchBytes) std::string().swap(scratch);
  return outcome;
}

TaskOutcome write_json(const kuv_ast::Module& module, size_t source_bytes) {
  const size_t expected =
      std::min(source_bytes * kExpectedBytesPerSourceByte + 256, kMaxExpectedBytes);
  if (expected <= kScratchBytes) return write_json_short(module);
  ResultBuffer buffer(expected);
  const kuv_ast::JsonTextInfo info = kuv_ast::serialize_module(module, buffer);
  return TaskOutcome::success(buffer.take(),
                              info.ascii ? TaskOutcome::Ascii::Yes : TaskOutcome::Ascii::No);
}

TaskOutcome compute_parse(kuv::Compiler& compiler, const std::string& src,
                          const std::string& options_text) {
  // Names this request interns may be released once it has ended.
  kuv_common::InternScope interning;
  auto options = kuv::read_parse_options(options_text);
  if (!options) return TaskOutcome::failure(Status::InvalidArg, options.error().message);
  if (options->no_color) kuv_common::env::set("NO_COLOR", "1");

  auto name = options->filename ? kuv_common::FileName::real(*options->filename)
                                : kuv_common::FileName::anon();
  // The file and its comments are released when this request ends.
  kuv::RequestFiles files(compiler);
  auto file = files.add_file(std::move(name), kuv_common::SharedStr(src));
  if (!file) return TaskOutcome::failure(Status::GenericFailure, file.error().render());

  kuv_common::CommentStore* comments = options->comments ? &compiler.comments() : nullptr;
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  flags.allow_import_without_specifiers = options->allow_import_without_specifiers;
  // The tree is only written out: it is built in regions of this request's
  // own, which go back whole when it ends, rather than released node by node.
  kuv_ast::TreeRegions regions;
  auto module =
      kuv::util::run_with_diagnostics(compiler.source_registry(), kuv::util::HandlerOpts{},
                                      [&](kuv_common::DiagnosticHandler& handler) {
                                        return compiler.parse(**file, handler, comments, flags);
                                      });
  if (!module) return TaskOutcome::failure(Status::GenericFailure, module.error().render());
  TaskOutcome outcome = write_json(*module, src.size());
  regions.abandon(std::move(*module));
  return outcome;
}

// Sources up to this many UTF-16 units run on the calling thread when it
// has nothing else in flight (TaskPlace::CallerWhenIdle): they parse in
// under a millisecond or so, while handing them to a worker thread and the
// result back costs two thread wake-ups, which a caller awaiting one call
// after another pays in full.
constexpr size_t kCallerSourceUnits = size_t{128} << 10;
// Sources up to this many units run on the calling thread even while other
// requests are in flight (TaskPlace::Caller), unless a signal was given,
// once this thread's requests take every worker of the add-on's pool:
// handing such a source to a worker costs the calling thread about as much
// as parsing it (waking the worker, the task's queueing and completion), and the
// worker a wake-up besides. While a worker is free it goes there: measured
// with four calls in flight over the benchmark corpus (over half its files
// are this short) on eight otherwise busy processors, the pass was about a
// tenth faster (best 36 ms against 41 to 48 ms, alternating runs) than
// with these sources run here, for about 5% more processor time: the
// calling thread, which delivers every outcome, had left workers waiting
// while it parsed.
constexpr size_t kAnyTimeSourceUnits = 4096;

napi_value parse(napi_env env, napi_callback_info info) {
  size_t argc = 3;
  napi_value argv[3] = {nullptr, nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  const auto units = arg_string_units(env, argv[0], "src");
  if (!units) return nullptr;
  auto options = arg_buffer(env, argv[1], "options");
  if (!options) return nullptr;
  auto signal = arg_signal(env, argv[2]);
  if (!signal) return nullptr;
  auto compiler = get_compiler("");
  const bool here = *units <= kCallerSourceUnits && caller_runs_short_work(*signal);
  const bool tiny = !here && *units <= kAnyTimeSourceUnits && caller_runs_tiny_work(*signal);
  // The source is copied out as units and made UTF-8 by us, not by the
  // host: the host copies units about four times faster than it encodes
  // them (about one instruction a byte against four for sources of 4,096 to
  // 8,192 units), and our conversion takes runs of ASCII sixteen units a
  // step. Over the benchmark corpus, one call at a time: 16.0M instructions
  // a pass to read every source, against 29.1M through the host's encoder.
  // A source for a worker is made UTF-8 there, off the host's thread.
  if (!here && !tiny) {
    auto src = arg_units(env, argv[0], "src");
    if (!src) return nullptr;
    return queue_task(
        env, "parse",
        [compiler, src = std::move(*src), text = kuv::decode_utf8_lossy(*options)] mutable {
          std::string utf8 = utf8_of_units(src);
          // The units are not needed past this point: they would add their
          // size to the request's peak.
          std::u16string().swap(src);
          return compute_parse(*compiler, utf8, text);
        },
        *signal, TaskPlace::Worker);
  }
  std::string src;
  {
    auto wide = arg_units(env, argv[0], "src");
    if (!wide) return nullptr;
    src = utf8_of_units(*wide);
  }
  return queue_task(
      env, "parse",
      [compiler, src = std::move(src), text = kuv::decode_utf8_lossy(*options)] {
        return compute_parse(*compiler, src, text);
      },
      *signal, here ? TaskPlace::CallerWhenIdle : TaskPlace::Caller);
}

KUV_EXPORT_TASK_CLASS("ParseTask");
KUV_EXPORT_FUNCTION("parse", parse);

}  // namespace
}  // namespace kuv_binding_node
