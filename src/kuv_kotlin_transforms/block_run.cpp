/*
 * Instantiates the shared `LabelBareBlocks` template for `KotlinBareBlocks`, so that its code is
 * compiled here.
 */
#include "kuv_kotlin_transforms/passes.hpp"
#include "kuv_transforms/label_bare_blocks_impl.hpp"

template class kuv_transforms::LabelBareBlocks<kuv_kotlin_transforms::KotlinBareBlocks>;
