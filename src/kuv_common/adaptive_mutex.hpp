// AdaptiveMutex: a mutex for critical sections of a few hundred
// nanoseconds that several pool threads take at a high rate (a look-up in a
// shared cache). A thread that finds it held tries again for a short while
// before it sleeps: the holder is about to let go, and going to sleep and
// being woken costs two system calls and a trip through the scheduler,
// many times the wait. Beyond that short while it sleeps as a plain mutex
// does, so a holder that is descheduled costs no more than with one.
#pragma once

#include <pthread.h>

namespace kuv_common {

class AdaptiveMutex {
 public:
  AdaptiveMutex() noexcept {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~AdaptiveMutex() { pthread_mutex_destroy(&mutex_); }
  AdaptiveMutex(const AdaptiveMutex&) = delete;
  AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

  void lock() noexcept { pthread_mutex_lock(&mutex_); }
  bool try_lock() noexcept { return pthread_mutex_trylock(&mutex_) == 0; }
  void unlock() noexcept { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};

}  // namespace kuv_common
