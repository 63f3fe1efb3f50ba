# vezod_add_clang_fuzzer(NAME SOURCES <files> HEADERS <files> [INCLUDES <folders>] [LIBS <-l flags>])
# Builds a libFuzzer target with clang (ASan + UBSan) from exactly the given
# sources into the serialization fuzzers' bin folder, where run-fuzz.sh runs
# every Fuzz* binary. INCLUDES adds include folders (for generated headers).
# Without clang it does nothing.
find_program(VEZOD_CLANGXX NAMES clang++-14 clang++)
function(vezod_add_clang_fuzzer name)
  cmake_parse_arguments(FUZZ "" "" "SOURCES;HEADERS;INCLUDES;LIBS" ${ARGN})
  if(NOT VEZOD_CLANGXX)
    return()
  endif()
  set(fuzz_bin ${CMAKE_BINARY_DIR}/Tests/Serialization/Fuzz/bin)
  file(MAKE_DIRECTORY ${fuzz_bin})
  set(include_flags)
  foreach(folder IN LISTS FUZZ_INCLUDES)
    list(APPEND include_flags -I${folder})
  endforeach()
  add_custom_command(
    OUTPUT ${fuzz_bin}/${name}
    COMMAND ${VEZOD_CLANGXX} -std=c++17 -O1 -g -Wall -Wextra -fno-omit-frame-pointer
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${PROJECT_SOURCE_DIR} ${include_flags} ${FUZZ_SOURCES} ${FUZZ_LIBS} -o ${fuzz_bin}/${name}
    DEPENDS ${FUZZ_SOURCES} ${FUZZ_HEADERS}
    COMMENT "Building ${name} with clang"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${fuzz_bin}/${name})
endfunction()
