#include "kuv/staged_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "kuv/util/background_thread.hpp"
#include "kuv_common/path.hpp"

namespace kuv {
namespace {

// Writes all of `bytes` to `fd`.
kuv_common::Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return kuv_common::fail(kuv_common::os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// A number that tells apart the temporary files of processes that reuse
// a process id (one that was killed leaves its temporaries behind).
uint64_t process_nonce() {
  static const uint64_t nonce = [] {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device();
  }();
  return nonce;
}

// This process's id, asked of the system once (and again in a child made
// by fork): each output's temporary name carries it, and the system call
// cost as much as a tenth of a short request's calls.
std::atomic<pid_t> g_process_id{0};

void forget_process_id() { g_process_id.store(0, std::memory_order_relaxed); }

pid_t process_id() {
  pid_t id = g_process_id.load(std::memory_order_relaxed);
  if (id != 0) return id;
  static const bool watched = [] {
    return ::pthread_atfork(nullptr, nullptr, forget_process_id) == 0;
  }();
  id = ::getpid();
  // Without the watch a child would keep its parent's id: it is asked every time.
  if (watched) g_process_id.store(id, std::memory_order_relaxed);
  return id;
}

// The name of a temporary file beside `name`, unique across the threads
// and processes that write there: ".<name>.<pid>.<counter>.<nonce>.tmp".
// A long name is cut so that the temporary's stays within the system's
// limit on one name.
std::string temporary_name(std::string_view name) {
  static std::atomic<uint64_t> counter{0};
  constexpr size_t kNameRoom = NAME_MAX - 64;
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%llu.%08llx.tmp", static_cast<long>(process_id()),
                static_cast<unsigned long long>(counter.fetch_add(1, std::memory_order_relaxed)),
                static_cast<unsigned long long>(process_nonce() & 0xffffffffu));
  std::string out = ".";
  out += name.substr(0, kNameRoom);
  out += suffix;
  return out;
}

// The last references to replaced outputs, dropped on threads of their own.
// Dropping the last reference to a file that a rename has replaced frees
// its blocks, and on a file system that passes frees on to its device
// (mounted to discard) the dropping thread waits for the device: on a
// virtual disk a hundred to several hundred microseconds a file, more than
// a short file's whole compile, and the wait of no request. The request
// keeps the old file open (as a path, which reads nothing) across its
// rename and hands it here. At most kHeld files wait so; past that, or
// where no thread can be started, the request lets go of its own, so that
// a device slower than the requests slows them instead of piling up files.
class ReleasedFiles {
 public:
  static ReleasedFiles& get() {
    static const bool watched = [] {
      return ::pthread_atfork(&ReleasedFiles::before_fork, &ReleasedFiles::after_fork_parent,
                              &ReleasedFiles::after_fork_child) == 0;
    }();
    (void)watched;
    return *current_;
  }

  void release(int fd) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (held_.size() < kHeld && (threads_ == kThreads || start_thread())) {
        held_.push_back(fd);
        fd = -1;
        // Threads at work, or looking again shortly, take what comes
        // without a wake-up: on a virtual machine one costs the request
        // about as much as a small write. A sleeping thread is woken for
        // the files that no thread at work takes next.
        wake = looking_ == 0 && waiting_ > 0 && held_.size() > busy_;
      }
    }
    if (fd >= 0) {
      ::close(fd);
    } else if (wake) {
      ready_.notify_one();
    }
  }

  // Returns once every file handed over before the call has been let go of.
  void settle() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return held_.empty() && busy_ == 0; });
  }

 private:
  static constexpr size_t kHeld = 64;
  // Frees reach the device in parallel from several threads: with four
  // requests in flight, each with its map, two threads fell behind and the
  // requests went back to freeing some files themselves.
  static constexpr size_t kThreads = 4;
  // How often, and how many times, a thread without files looks for more
  // before it sleeps until woken: a file waits at most this long, and a
  // thread idles on at most a few dozen timer wake-ups after a run.
  static constexpr std::chrono::microseconds kLookEvery{1000};
  static constexpr int kLooks = 50;

  // Caller holds mutex_.
  bool start_thread() {
    if (!util::start_background_thread([this] { run(); })) return false;
    ++threads_;
    return true;
  }

  [[noreturn]] void run() {
    std::unique_lock lock(mutex_);
    for (int idle = 0;;) {
      if (held_.empty() && idle < kLooks && looking_ == 0) {
        // Requests come in runs: while one lasts, one thread looks again
        // every kLookEvery instead of being woken for each file. One is
        // enough: each look is a timer wake-up, and the threads that do
        // not look sleep until there is work for more than one.
        ++looking_;
        ready_.wait_for(lock, kLookEvery);
        --looking_;
        if (held_.empty()) ++idle;
        continue;
      }
      if (held_.empty()) {
        ++waiting_;
        ready_.wait(lock, [this] { return !held_.empty(); });
        --waiting_;
      }
      idle = 0;
      while (!held_.empty()) {
        const int fd = held_.front();
        held_.pop_front();
        ++busy_;
        // Files left behind this one: a sleeping thread takes the next,
        // and wakes another in turn while they last.
        if (!held_.empty() && waiting_ > 0) ready_.notify_one();
        lock.unlock();
        ::close(fd);
        lock.lock();
        --busy_;
      }
      if (busy_ == 0) settled_.notify_all();
    }
  }

  // A child made by fork has none of the parent's threads, and a lock one
  // of them held would stay taken: the lock is held across the fork, and
  // the child starts afresh, letting go of the files at once (the parent
  // still holds them, so nothing is freed).
  static void before_fork() { current_->mutex_.lock(); }
  static void after_fork_parent() { current_->mutex_.unlock(); }
  static void after_fork_child() {
    for (int fd : current_->held_) ::close(fd);
    // The old one's lock and conditions stay as the fork left them: unused.
    current_ = new ReleasedFiles;
  }

  static ReleasedFiles* current_;
  std::mutex mutex_;
  std::condition_variable ready_, settled_;
  std::deque<int> held_;  // guarded by mutex_, as the counts below
  size_t threads_ = 0, waiting_ = 0, looking_ = 0, busy_ = 0;
};

// Never destroyed: its threads outlive every static object.
ReleasedFiles* ReleasedFiles::current_ = new ReleasedFiles;

}  // namespace

void settle_replaced_outputs() { ReleasedFiles::get().settle(); }

namespace {

// An open file descriptor, closed when dropped.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Opens the folder `path` names below `base` (the base itself for ""), as
// a path only. The kernel resolves it without leaving `base`: a link that
// leads out of it, or a "..", fails with EXDEV; where that resolution is
// not offered, no link at all is followed below `base` (ELOOP).
int open_dir_beneath(int base, const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
  static std::atomic<bool> offered{true};
  if (offered.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
      const long fd = ::syscall(SYS_openat2, base, name, &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno != ENOSYS) return -1;
      offered.store(false, std::memory_order_relaxed);
      break;
    }
  }
  Fd dir(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (dir.get() < 0) return -1;
  for (std::string_view part : kuv_common::normalized_path_components(path)) {
    if (part == "..") {
      errno = EXDEV;
      return -1;
    }
    Fd next(::openat(dir.get(), std::string(part).c_str(),
                     O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return -1;
    dir = std::move(next);
  }
  return dir.release();
}

// The folder of `destination` (its `below` without the last name), opened
// below its `dir` and made where missing. Fails with the escape message
// when a link on the way leads out of `dir`. With `make` false nothing is
// made: the folders that exist are checked, and a missing one (which
// holds no link) gives no descriptor.
kuv_common::Result<Fd> open_destination_dir(const Destination& destination, std::string_view parent,
                                            bool make = true) {
  const auto escapes = [&] {
    return kuv_common::fail("output path escapes outDir: " + destination.below);
  };
  const std::string base_path = destination.dir.empty() ? "." : destination.dir;
  Fd base(::open(base_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (base.get() < 0 && errno == ENOENT && !make) return Fd();
  if (base.get() < 0 && errno == ENOENT) {
    // The request's own folder is made as its path says, links and all.
    std::error_code ec;
    std::filesystem::create_directories(base_path, ec);
    if (ec) return kuv_common::fail(kuv_common::os_error_text(ec.value()));
    base = Fd(::open(base_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (base.get() < 0) return kuv_common::fail(kuv_common::os_error_text(errno));
  if (parent.empty()) return base;  // the file stands in the folder itself
  const std::string below(parent);
  Fd dir(open_dir_beneath(base.get(), below));
  if (dir.get() >= 0) return dir;
  if (errno == EXDEV || errno == ELOOP) return escapes();
  if (errno != ENOENT) return kuv_common::fail(kuv_common::os_error_text(errno));
  // A first build: each missing folder is made in the one before it, as
  // that one resolved, never through a link out of the base.
  Fd at(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0));
  std::string walked;
  for (std::string_view part : kuv_common::normalized_path_components(below)) {
    if (!walked.empty()) walked += '/';
    walked.append(part);
    Fd next(open_dir_beneath(base.get(), walked));
    if (next.get() < 0 && errno == ENOENT && !make) return Fd();
    if (next.get() < 0 && errno == ENOENT) {
      if (::mkdirat(at.get(), std::string(part).c_str(), 0777) != 0 && errno != EEXIST) {
        return kuv_common::fail(kuv_common::os_error_text(errno));
      }
      next = Fd(open_dir_beneath(base.get(), walked));
    }
    if (next.get() < 0) {
      if (errno == EXDEV || errno == ELOOP) return escapes();
      return kuv_common::fail(kuv_common::os_error_text(errno));
    }
    at = std::move(next);
  }
  return at;
}

// The folder part of `below`: "" for a bare name.
std::string_view below_dir(std::string_view below) {
  const size_t slash = below.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : below.substr(0, slash);
}

// Fails as writing would when a link below the destination's folder leads
// out of it, making nothing.
kuv_common::Result<void> check_destination(const Destination& destination) {
  auto dir = open_destination_dir(destination, below_dir(destination.below), false);
  if (!dir) return kuv_common::fail(std::move(dir).error());
  return {};
}

// A file as the system knows it, whatever path or link reached it.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// The file at the destination as a write there would meet it, a link at
// its last name followed (a reader of the path reads the file it leads
// to); none when nothing stands there. A path that does not resolve may
// still lead to a file once written: the folders the write makes are taken
// as they read, so a ".." after one of them leads back out of it.
std::optional<FileId> destination_file(const Destination& destination) {
  const std::string path = destination.path();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return FileId{st.st_dev, st.st_ino};
  if (errno != ENOENT || path.find("..") == std::string::npos) return std::nullopt;
  std::error_code ec;
  const std::filesystem::path at = std::filesystem::weakly_canonical(path, ec);
  if (ec || ::stat(at.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// Refuses outputs that would replace a file the request read: compared as
// files, not as paths, so that another spelling, a link on the way or a
// hard link to the input counts too. The inputs are only looked at when an
// output's destination exists, which a first build's never does.
kuv_common::Result<void> check_off_inputs(const Destination& code,
                                          const std::optional<Destination>& map,
                                          std::span<const std::string> inputs) {
  if (inputs.empty()) return {};
  std::optional<FileId> at_code = destination_file(code);
  std::optional<FileId> at_map = map ? destination_file(*map) : std::nullopt;
  if (!at_code && !at_map) return {};
  for (const std::string& input : inputs) {
    struct stat st;
    if (::stat(input.c_str(), &st) != 0) continue;
    const FileId read{st.st_dev, st.st_ino};
    const Destination* hit = read == at_code ? &code : read == at_map ? &*map : nullptr;
    if (hit)
      return kuv_common::fail("the output path " + hit->path() + " is an input of this request");
  }
  return {};
}

// A folder as the system knows it, whatever path reached it.
struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  // When the folder was made: a folder made anew may reuse an old one's
  // inode, and must not pass for it.
  int64_t born = 0;
  bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
  size_t operator()(const FolderId& id) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(id.dev) * 0x9E3779B97F4A7C15ull ^ id.ino ^
                                 (static_cast<uint64_t>(id.born) << 20));
  }
};

std::optional<FolderId> folder_id(int dir) {
  struct statx st;
  if (::statx(dir, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return std::nullopt;
  const int64_t born = (st.stx_mask & STATX_BTIME) != 0
                           ? st.stx_btime.tv_sec * 1000000000ll + st.stx_btime.tv_nsec
                           : 0;
  return FolderId{static_cast<dev_t>(makedev(st.stx_dev_major, st.stx_dev_minor)),
                  static_cast<ino_t>(st.stx_ino), born};
}

// The process id a temporary file's name carries when it is one of ours
// (".<name>.<pid>.<counter>.<8 hex digits>.tmp"), none for any other name.
std::optional<pid_t> temporary_owner(std::string_view entry) {
  constexpr std::string_view kTail = ".tmp";
  if (entry.size() < 2 || entry.front() != '.' || !entry.ends_with(kTail)) return std::nullopt;
  entry.remove_suffix(kTail.size());
  const auto field = [&entry](bool hex) -> std::optional<std::string_view> {
    const size_t dot = entry.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view f = entry.substr(dot + 1);
    entry = entry.substr(0, dot);
    if (f.empty() || f.size() > 20) return std::nullopt;
    for (char c : f) {
      const bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f')));
      if (!ok) return std::nullopt;
    }
    return f;
  };
  const auto nonce = field(true);
  const auto counter = field(false);
  const auto pid = field(false);
  if (!nonce || nonce->size() != 8 || !counter || !pid || pid->size() > 9) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(*pid)));
}

// Removes from `dir` the temporary files of processes that are gone (a
// killed request leaves its temporaries behind). A listing costs a few
// system calls and as much as the folder holds, and a build writes many
// outputs into one folder: each folder is looked through at most once a
// second. A process of another process-id namespace writing into the same
// folder would be taken for gone; nothing else of ours runs so.
void sweep_dead_temporaries(int dir, const std::optional<FolderId>& id) {
  static std::mutex mutex;
  static std::unordered_map<FolderId, std::chrono::steady_clock::time_point, FolderIdHash> looked;
  if (!id) return;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex);
    // Folders looked at long ago are forgotten, so that the table stays small.
    if (looked.size() >= 4096) {
      std::erase_if(looked,
                    [&](const auto& e) { return now - e.second >= std::chrono::seconds(1); });
    }
    auto [at, fresh] = looked.try_emplace(*id, now);
    if (!fresh && now - at->second < std::chrono::seconds(1)) return;
    at->second = now;
  }
  const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return;
  }
  const pid_t self = process_id();
  while (const dirent* entry = ::readdir(entries)) {
    const std::optional<pid_t> owner = temporary_owner(entry->d_name);
    if (!owner || *owner == self || *owner <= 0) continue;
    if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    ::unlinkat(dir, entry->d_name, 0);
  }
  ::closedir(entries);
}

// Requests of this process that write one destination put their code and
// map in place one pair at a time, so the pair that is renamed last wins
// whole. The lock is one of a fixed set, chosen by the code's folder and
// name; unrelated outputs share one now and then, briefly.
std::mutex& pair_lock(const std::optional<FolderId>& id, std::string_view name) {
  static std::mutex locks[64];
  size_t h = std::hash<std::string_view>()(name);
  if (id) h ^= FolderIdHash()(*id);
  return locks[h % 64];
}

}  // namespace

Destination::Destination(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    below = std::string(path);
  } else {
    dir = std::string(path.substr(0, slash + 1));
    below = std::string(path.substr(slash + 1));
  }
}

kuv_common::Result<StagedFile> StagedFile::write(const Destination& destination,
                                                 std::string_view bytes) {
  const std::string_view below = destination.below;
  const size_t slash = below.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? below : below.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    return kuv_common::fail("Parent should be available");
  auto dir = open_destination_dir(destination, below_dir(below));
  if (!dir) return kuv_common::fail(std::move(dir).error());
  StagedFile staged;
  staged.dir_ = dir->release();
  const std::optional<FolderId> folder = folder_id(staged.dir_);
  staged.pair_lock_ = &pair_lock(folder, name);
  sweep_dead_temporaries(staged.dir_, folder);
  staged.dir_path_ = kuv_common::path_below(destination.dir, slash == std::string_view::npos
                                                                 ? std::string_view()
                                                                 : below.substr(0, slash + 1));
  staged.name_ = std::string(name);
  // What stands at the destination is looked at, never followed: a link
  // there is replaced like a file. An existing file's mode is kept; a new
  // file gets the mode the process gives new files (0666 less its umask).
  // It is held open (see ReleasedFiles) until the rename has replaced it.
  std::optional<mode_t> keep_mode;
  struct stat st;
  staged.replaced_ = ::openat(staged.dir_, staged.name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (staged.replaced_ >= 0 && ::fstat(staged.replaced_, &st) == 0) {
    // A directory cannot be replaced by a file: refused before any
    // output of the request is, as the rename would be.
    if (S_ISDIR(st.st_mode)) return kuv_common::fail(kuv_common::os_error_text(EISDIR));
    if (S_ISREG(st.st_mode)) keep_mode = st.st_mode & 07777;
  }
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    staged.temporary_ = temporary_name(name);
    // Readable by no one else until complete: a kept mode may be narrower
    // than a new file's.
    fd = ::openat(staged.dir_, staged.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  keep_mode ? 0600 : 0666);
    if (fd < 0 && errno != EINTR && (errno != EEXIST || attempt == 16)) {
      staged.temporary_.clear();
      return kuv_common::fail(kuv_common::os_error_text(errno));
    }
  }
  kuv_common::Result<void> done = write_all(fd, bytes);
  if (done && keep_mode && ::fchmod(fd, *keep_mode) != 0)
    done = kuv_common::fail(kuv_common::os_error_text(errno));
  if (::close(fd) != 0 && errno != EINTR && done)
    done = kuv_common::fail(kuv_common::os_error_text(errno));
  if (!done) return kuv_common::fail(std::move(done).error());  // `staged` removes the temporary
  return staged;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)),
      pair_lock_(other.pair_lock_),
      dir_path_(std::move(other.dir_path_)),
      name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      replaced_(std::exchange(other.replaced_, -1)) {}

StagedFile::~StagedFile() {
  if (!temporary_.empty()) ::unlinkat(dir_, temporary_.c_str(), 0);
  // Not replaced: the file stays where it is, and closing frees nothing.
  if (replaced_ >= 0) ::close(replaced_);
  if (dir_ >= 0) ::close(dir_);
}

std::string StagedFile::temporary() const { return dir_path_ + temporary_; }

std::mutex& StagedFile::lock() const { return *pair_lock_; }

kuv_common::Result<void> StagedFile::replace() {
  if (::renameat(dir_, temporary_.c_str(), dir_, name_.c_str()) != 0) {
    return kuv_common::fail(
        kuv_common::os_error_text(errno));  // the destructor removes the temporary
  }
  temporary_.clear();
  if (replaced_ >= 0) ReleasedFiles::get().release(std::exchange(replaced_, -1));
  return {};
}

kuv_common::Result<void> replace_outputs(const Destination& code_path, std::string_view code,
                                         const std::optional<Destination>& map_path,
                                         std::optional<std::string_view> map,
                                         ReplaceGate may_replace,
                                         std::span<const std::string> inputs) {
  if (map_path && !map) return kuv_common::fail("failed to handle: a map path without a map");
  // Both paths are checked before either file (or a folder for it) is made.
  const auto nul = [](const Destination& d) {
    return kuv_common::holds_nul(d.dir) || kuv_common::holds_nul(d.below);
  };
  if (nul(code_path) || (map_path && nul(*map_path)))
    return kuv_common::fail(kuv_common::os_error_text(EINVAL));
  // A map whose path leads out of its folder fails before the code's
  // folders are made.
  if (map_path) {
    if (auto inside = check_destination(*map_path); !inside)
      return kuv_common::fail(std::move(inside).error());
  }
  if (auto apart = check_off_inputs(code_path, map_path, inputs); !apart) {
    return kuv_common::fail(std::move(apart).error());
  }
  // Both files are complete before either replaces its destination, so a
  // failure up to here changes neither.
  auto staged_code = StagedFile::write(code_path, code);
  if (!staged_code) return kuv_common::fail(std::move(staged_code).error());
  std::optional<StagedFile> staged_map;
  if (map_path) {
    auto staged = StagedFile::write(*map_path, *map);
    if (!staged) return kuv_common::fail(std::move(staged).error());
    staged_map.emplace(std::move(*staged));
  }
  if (may_replace && !may_replace())
    return kuv_common::fail("cancelled before the outputs were replaced");
  std::lock_guard pair(staged_code->lock());
  // The map first: a reader that sees the new code finds its map.
  if (staged_map) {
    if (auto replaced = staged_map->replace(); !replaced)
      return kuv_common::fail(std::move(replaced).error());
  }
  return staged_code->replace();
}

}  // namespace kuv
