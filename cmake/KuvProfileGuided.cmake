# Profile-guided optimization of the parse path: the components every
# request runs through first (kuv_common, kuv_ast with the JSON writer,
# kuv_parser) are compiled with the branch and call counts of a training run.
#
# A release build with GCC first builds a profile stage: a nested build in
# <build>/profile-stage of those components, instrumented, and of
# kuv_profile_train (scripts/profile_train.cpp), which it runs over the
# repository's own sources (tests/ and examples/). The counts land in
# <build>/profile-data; the main build's components wait for them and compile
# with them. Measured on the benchmark corpus, which the training never sees:
# about a tenth fewer instructions and a tenth less time per parse.
#
# Both builds compile the same unity sources and the same generated files at
# the same paths (the stage reads those the main build generated), so that
# the recorded counts match the code they are used for. Counts that do not
# match (stale data, another compiler) are ignored function by function:
# the code is then optimized as without a profile, never wrongly.
#
# A main-build object is compiled again when its sources change, as always,
# not when only the counts do (new training inputs, say): the stage has then
# recorded the counts of the code being compiled. An incremental build may
# therefore hold objects optimized with older counts than a clean one; both
# are correct.
option(KUV_PROFILE_GUIDED "Optimize the parse path with a profile of a training run (GCC release builds)" ON)
set(KUV_PROFILE_STAGE OFF CACHE BOOL "Internal: this build is the instrumented profile stage")
mark_as_advanced(KUV_PROFILE_STAGE)

# The stage's own project: the instrumented components, the training program
# and a target that runs it whenever the program changed.
macro(kuv_profile_stage)
  if(NOT KUV_PROFILE_DATA)
    message(FATAL_ERROR "the profile stage needs KUV_PROFILE_DATA")
  endif()
  # Counts are named after the object files relative to the build folder, as
  # the main build names them.
  add_compile_options(-fprofile-generate=${KUV_PROFILE_DATA}
                      -fprofile-prefix-path=${PROJECT_BINARY_DIR})
  kuv_component(kuv_common LIBS TBB::tbb)
  kuv_component(kuv_ast DEPS kuv_common)
  kuv_component(kuv_parser DEPS kuv_ast kuv_common)
  kuv_link_components()
  add_executable(kuv_profile_train ${PROJECT_SOURCE_DIR}/scripts/profile_train.cpp)
  target_link_libraries(kuv_profile_train PRIVATE kuv_parser)
  target_link_options(kuv_profile_train PRIVATE -fprofile-generate=${KUV_PROFILE_DATA})
  # Counts from an earlier program would be merged into the new ones: the
  # folder starts empty each time.
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/trained.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KUV_PROFILE_DATA}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KUV_PROFILE_DATA}
    COMMAND kuv_profile_train ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/examples
    COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/trained.stamp
    DEPENDS kuv_profile_train
    COMMENT "Recording the parse path's profile"
    VERBATIM)
  add_custom_target(kuv_profile_trained ALL DEPENDS ${PROJECT_BINARY_DIR}/trained.stamp)
endmacro()

# In the main build: runs the stage and compiles `targets` with its counts.
function(kuv_profile_use)
  # The training program runs where the build does: not when cross-compiling.
  if(NOT KUV_PROFILE_GUIDED OR KUV_SANITIZE OR KUV_SANITIZE_THREAD OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
     OR NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  include(ExternalProject)
  set(data ${PROJECT_BINARY_DIR}/profile-data)
  ExternalProject_Add(kuv_profile_stage
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/profile-stage
    PREFIX ${PROJECT_BINARY_DIR}/profile-stage-steps
    CMAKE_ARGS
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
      -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}
      -DKUV_UNITY_BUILD=${KUV_UNITY_BUILD}
      -DKUV_UNITY_BATCH_SIZE=${KUV_UNITY_BATCH_SIZE}
      -DKUV_PROFILE_STAGE=ON
      -DKUV_GENERATED_DIR=${KUV_GENERATED_DIR}
      -DKUV_PROFILE_DATA=${data}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target kuv_profile_trained
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS kuv_ast_generated)
  foreach(target IN LISTS ARGN)
    add_dependencies(${target} kuv_profile_stage)
    # -fprofile-partial-training: code the training never reached is
    # optimized as usual rather than for size.
    target_compile_options(${target} PRIVATE
      -fprofile-use=${data} -fprofile-prefix-path=${PROJECT_BINARY_DIR}
      -fprofile-partial-training -Wno-missing-profile -Wno-coverage-mismatch)
  endforeach()
endfunction()
