# The target triple in arch-vendor-os[-env] form ("x86_64-unknown-linux-gnu"),
# derived from the compiler's own target ("x86_64-linux-gnu" as Debian's g++
# reports it, "x86_64-pc-linux-gnu", "aarch64-unknown-linux-musl", ...).

# kuv_normalize_triple(<machine> <out-var>): maps a compiler's machine string
# to the arch-vendor-os[-env] form. Sets <out-var> to "" when the string has
# too few parts to name an architecture and a system.
function(kuv_normalize_triple machine out_var)
  string(TOLOWER "${machine}" machine)
  string(REPLACE "-" ";" parts "${machine}")
  list(LENGTH parts count)
  if(count LESS 2)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()

  list(GET parts 0 arch)
  if(arch STREQUAL "amd64")
    set(arch x86_64)
  elseif(arch MATCHES "^i[3-6]86$")
    set(arch i686)
  elseif(arch STREQUAL "arm64")
    set(arch aarch64)
  endif()

  # Find the operating-system part; what stands between it and the
  # architecture is the vendor, what follows it the environment.
  set(os_index -1)
  set(index 1)
  while(index LESS count)
    list(GET parts ${index} part)
    if(part MATCHES "^(linux|darwin[0-9.]*|macos[0-9.]*|freebsd[0-9.]*|netbsd[0-9.]*|openbsd[0-9.]*|mingw32|windows|none|elf)$")
      set(os_index ${index})
      break()
    endif()
    math(EXPR index "${index} + 1")
  endwhile()

  if(os_index EQUAL -1)
    # No known system: keep the parts as given, with the vendor spelled out.
    if(count EQUAL 2)
      list(GET parts 1 os)
      set(${out_var} "${arch}-unknown-${os}" PARENT_SCOPE)
    else()
      list(SUBLIST parts 1 -1 rest)
      list(JOIN rest "-" rest)
      set(${out_var} "${arch}-${rest}" PARENT_SCOPE)
    endif()
    return()
  endif()

  list(GET parts ${os_index} os)
  set(vendor unknown)
  if(os_index GREATER 1)
    list(GET parts 1 vendor)
  endif()
  math(EXPR env_index "${os_index} + 1")
  set(env "")
  if(env_index LESS count)
    list(SUBLIST parts ${env_index} -1 env_parts)
    list(JOIN env_parts "-" env)
  endif()

  if(os STREQUAL "linux")
    # Distribution vendors (pc, redhat, suse, ...) do not change the target.
    set(vendor unknown)
    if(env STREQUAL "")
      set(env gnu)
    endif()
  elseif(os MATCHES "^(darwin|macos)")
    set(vendor apple)
    set(os darwin)
  elseif(os MATCHES "^(freebsd|netbsd|openbsd)")
    string(REGEX REPLACE "[0-9.]+$" "" os "${os}")
    set(vendor unknown)
  elseif(os STREQUAL "mingw32")
    set(vendor pc)
    set(os windows)
    set(env gnu)
  endif()

  set(triple "${arch}-${vendor}-${os}")
  if(NOT env STREQUAL "")
    string(APPEND triple "-${env}")
  endif()
  set(${out_var} "${triple}" PARENT_SCOPE)
endfunction()

# kuv_target_triple(<out-var>): the triple of the C++ compiler's target.
function(kuv_target_triple out_var)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE machine
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR machine STREQUAL "")
    message(FATAL_ERROR "cannot read the compiler's target (${CMAKE_CXX_COMPILER} -dumpmachine)")
  endif()
  kuv_normalize_triple("${machine}" triple)
  if(triple STREQUAL "")
    message(FATAL_ERROR "cannot derive a target triple from '${machine}'")
  endif()
  set(${out_var} "${triple}" PARENT_SCOPE)
endfunction()
