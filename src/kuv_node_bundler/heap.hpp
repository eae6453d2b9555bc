// The process's heap as a bundle request's step-by-step report sees it
// (memory_steps.hpp): what is handed out, and what the heap keeps resident
// besides (freed pages kept for reuse, partly used pages, its bookkeeping).
// The two apart say whether a step's growth is what it holds or what the
// allocator keeps around it.
//
// The allocator the host links in sets the hook once, before any request;
// without it both figures are -1.
#pragma once

#include <cstdint>

namespace kuv_node_bundler::heap {

struct Figures {
  int64_t allocated = -1;  // bytes handed out and not yet freed
  int64_t resident = -1;   // bytes of the heap's pages the system backs
};

using FiguresHook = Figures (*)();

void set_figures_hook(FiguresHook hook);
Figures figures();

}  // namespace kuv_node_bundler::heap
