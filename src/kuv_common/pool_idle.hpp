// What a pool thread does when it runs out of the pool's work (parallel.hpp).
//
// A thread that has done its share of a request keeps what it was using for
// its next work: the blocks the process's allocator caches for it, the room
// left in the node region it fills. An idle thread never gives them back of
// its own accord. A request's loading spreads over every pool thread, and the
// rest of the request runs on one of them: what the others keep is memory the
// rest cannot use. The add-on installs a hook that hands both back (the
// cached blocks to the shared heap, the region to whichever thread next needs
// one), and the pool runs it on each thread as that thread leaves its work.
#pragma once

namespace kuv_common::parallel {

using IdleHook = void (*)() noexcept;

// Installed once, before any parallel work; null runs nothing.
void set_idle_hook(IdleHook hook);

}  // namespace kuv_common::parallel
