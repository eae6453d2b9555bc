#pragma once

#include <cstddef>

namespace kuv_binding_node::worker_pool {

// The add-on's own worker threads, which run request work instead of the
// host's pool: the host's pool stays free for the host's own work (file
// reads, for one), and a thread that has just finished a job waits a little
// for the next one awake instead of going to sleep at once. A request made
// while a worker waits so is picked up without the wake-up of a sleeping
// thread, which on a virtual machine can cost more than a short request's
// whole parse.
//
// Threads are started when first needed, as many as `threads()`, and live
// as long as the process. Jobs run in the order they were submitted.

using Job = void (*)(void* data);

// Runs `job(data)` on a worker thread. False when no thread could be
// started; nothing was queued then.
bool submit(Job job, void* data);

// How many threads the pool runs: as many as the host's own pool (the event
// loop library's setting, read as it reads it: four when unset, at least
// one, at most 1,024, a negative count taken as a very large one), so that
// a host that bounds its pool bounds ours too.
size_t threads();

}  // namespace kuv_binding_node::worker_pool
