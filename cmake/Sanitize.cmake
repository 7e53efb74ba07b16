# Memory, undefined-behaviour and thread checkers for a whole build (every library, program and
# test), chosen at configure time:
#   -DRAZOZUZ_SANITIZE=address,undefined   heap and stack faults, leaks, undefined behaviour
#   -DRAZOZUZ_SANITIZE=thread              data races (cannot be combined with address)
# Use a build folder of its own (scripts/sanitize does): the flags change every object file.
# Any finding stops the program (no recovery), so a test with a finding fails.
set(RAZOZUZ_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread (empty: none)")

if(RAZOZUZ_SANITIZE)
  string(REPLACE "," ";" razozuz_sanitizers "${RAZOZUZ_SANITIZE}")
  foreach(s ${razozuz_sanitizers})
    if(NOT s MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "RAZOZUZ_SANITIZE: unknown sanitizer '${s}' (address, undefined, thread or leak)")
    endif()
  endforeach()
  if("thread" IN_LIST razozuz_sanitizers AND "address" IN_LIST razozuz_sanitizers)
    message(FATAL_ERROR "RAZOZUZ_SANITIZE: thread and address cannot be built together")
  endif()
  set(razozuz_sanitize_flags "-fsanitize=${RAZOZUZ_SANITIZE}" -fno-omit-frame-pointer)
  if("undefined" IN_LIST razozuz_sanitizers)
    list(APPEND razozuz_sanitize_flags -fno-sanitize-recover=all)
  endif()
  add_compile_options(${razozuz_sanitize_flags})
  add_link_options(${razozuz_sanitize_flags})
  message(STATUS "Sanitizers: ${RAZOZUZ_SANITIZE}")
endif()

# The fuzz targets in fuzz/ (clang only): every object file gets libFuzzer's coverage hooks, the
# targets link libFuzzer's main. Configure with clang++ and, usually, address,undefined above.
option(RAZOZUZ_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
if(RAZOZUZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "RAZOZUZ_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-19)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_subdirectory("${PROJECT_SOURCE_DIR}/fuzz" "${PROJECT_BINARY_DIR}/fuzz")
endif()
