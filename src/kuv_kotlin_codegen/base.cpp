// The printers both targets share, instantiated once for this target.
#include "kuv_codegen/emitter_base_impl.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"

template class kuv_codegen::EmitterBase<kuv_kotlin_codegen::Emitter>;
