// What a pool thread does when it runs out of the pool's work (parallel.hpp).
//
// A thread that has done its share of a request keeps whatever the process's
// allocator caches for it, and an idle thread never gives it back of its own
// accord. A request's loading spreads over every pool thread, and the rest of
// the request runs on one of them: what the others keep cached lies on pages
// that the rest cannot use. The add-on's allocator installs a hook that
// returns a thread's cached blocks to the shared heap, and the pool runs it
// on each thread as that thread leaves its work.
#pragma once

namespace kuv_common::parallel {

using IdleHook = void (*)() noexcept;

// Installed once, before any parallel work; null runs nothing.
void set_idle_hook(IdleHook hook);

}  // namespace kuv_common::parallel
