// Threads that run work in the background of the process for as long as
// it lives.
#pragma once

#include <functional>

namespace kuv::util {

// Starts a detached thread that runs `body` with every signal blocked: the
// host handles signals on its own threads, and background work never waits
// for one. False when no thread could be started.
bool start_background_thread(std::function<void()> body);

}  // namespace kuv::util
