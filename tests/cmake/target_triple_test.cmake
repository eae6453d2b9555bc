# Run with `cmake -P`: checks the mapping from compiler machine strings to
# target triples over a table of cases; fails on the first mismatch.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/KuvTargetTriple.cmake)

set(cases
  # Debian and Ubuntu g++ leave the vendor out.
  "x86_64-linux-gnu=x86_64-unknown-linux-gnu"
  "aarch64-linux-gnu=aarch64-unknown-linux-gnu"
  "i686-linux-gnu=i686-unknown-linux-gnu"
  "i386-linux-gnu=i686-unknown-linux-gnu"
  "arm-linux-gnueabihf=arm-unknown-linux-gnueabihf"
  # Distribution vendors are not part of the target.
  "x86_64-pc-linux-gnu=x86_64-unknown-linux-gnu"
  "x86_64-redhat-linux=x86_64-unknown-linux-gnu"
  "x86_64-unknown-linux-gnu=x86_64-unknown-linux-gnu"
  "x86_64-alpine-linux-musl=x86_64-unknown-linux-musl"
  "aarch64-unknown-linux-musl=aarch64-unknown-linux-musl"
  "AMD64-Linux-GNU=x86_64-unknown-linux-gnu"
  # Other systems.
  "x86_64-apple-darwin23.1.0=x86_64-apple-darwin"
  "arm64-apple-darwin22=aarch64-apple-darwin"
  "x86_64-w64-mingw32=x86_64-pc-windows-gnu"
  "amd64-unknown-freebsd14.0=x86_64-unknown-freebsd"
  "riscv64-elf=riscv64-unknown-elf"
  "wasm32-wasi=wasm32-unknown-wasi"
  # Too little to name a target.
  "x86_64="
  "="
)

set(failures 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "=" eq)
  string(SUBSTRING "${case}" 0 ${eq} input)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${case}" ${start} -1 expected)
  kuv_normalize_triple("${input}" actual)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "'${input}': expected '${expected}', got '${actual}'")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} target triple case(s) failed")
endif()
list(LENGTH cases total)
message(STATUS "${total} target triple cases passed")
