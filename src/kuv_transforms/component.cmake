# Component names become class names (and prop names setter names) through an
# upper camel case conversion by grapheme cluster with full Unicode case
# mapping; ICU's common library supplies both the segmentation and the mapping.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(${KUV_TARGET} PRIVATE ICU::uc)
