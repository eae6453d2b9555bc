// The names of the Kotlin passes in the chain, from passes.def.
#pragma once

#include "kuv_kotlin_transforms/passes.hpp"
#include "kuv_visit/pipeline.hpp"

#define KUV_PASS(Type, name, why) KUV_PASS_INFO(kuv_kotlin_transforms::Type, name, why)
#include "kuv_kotlin_transforms/passes.def"
#undef KUV_PASS
