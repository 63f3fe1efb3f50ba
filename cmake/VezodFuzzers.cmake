# vezod_add_clang_fuzzer(NAME SOURCES <files> HEADERS <files> [INCLUDES <folders>] [LIBS <-l flags>]
#                        [C_SOURCES <files> C_FLAGS <flags>])
# Builds a libFuzzer target with clang (ASan + UBSan) from exactly the given
# sources into the serialization fuzzers' bin folder, where run-fuzz.sh runs
# every Fuzz* binary. INCLUDES adds include folders (for generated headers);
# C_SOURCES are C files compiled with C_FLAGS besides the common ones. Without
# clang it does nothing.
#
# Each source compiles to an object of its own, through the compiler cache when
# there is one, and fuzzers that compile a source with the same flags share one
# object: most of them take the labelled memory, the log stand-in and the string
# code, and a single clang command per fuzzer compiled those again for each and
# on one core. The objects are made in the top folder once every fuzzer is
# known (a custom command's output can only be shared within one folder).
find_program(VEZOD_CLANGXX NAMES clang++-14 clang++)
find_program(VEZOD_CLANG NAMES clang-14 clang)
set(VEZOD_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# The readers' fuzzers link with the build's own linker choice (lld, one thread
# a link: VezodFlags.cmake) rather than clang's default, the GNU linker, which
# took four times the processor time for the sixty of them (15 s against 4).
set(VEZOD_FUZZ_LINK_OPTIONS)
if(vezod_linker_is_lld)
  list(APPEND VEZOD_FUZZ_LINK_OPTIONS -fuse-ld=lld)
  if(NOT VEZOD_LINKER_THREADS STREQUAL "0")
    list(APPEND VEZOD_FUZZ_LINK_OPTIONS -Wl,--threads=${VEZOD_LINKER_THREADS})
  endif()
endif()

function(vezod_add_clang_fuzzer name)
  cmake_parse_arguments(FUZZ "" "" "SOURCES;HEADERS;INCLUDES;LIBS;C_SOURCES;C_FLAGS" ${ARGN})
  if(NOT VEZOD_CLANGXX OR (FUZZ_C_SOURCES AND NOT VEZOD_CLANG))
    return()
  endif()
  # Generated sources (the shader language's scanner and grammar) come from
  # rules of the calling folder: this target makes them before any object.
  add_custom_target(sources-of-${name} DEPENDS ${FUZZ_SOURCES} ${FUZZ_C_SOURCES})
  foreach(key SOURCES HEADERS INCLUDES LIBS C_SOURCES C_FLAGS)
    set_property(GLOBAL PROPERTY VEZOD_FUZZER_${name}_${key} "${FUZZ_${key}}")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _vezod_make_fuzzer [[${name}]])")
endfunction()

# _vezod_fuzz_object(<out> <compiler> <source> <headers> <flags...>): the object of
# <source> compiled with these flags, made once for every fuzzer that asks.
function(_vezod_fuzz_object out compiler source headers)
  string(SHA1 key "${compiler};${source};${ARGN}")
  string(SUBSTRING "${key}" 0 12 key)
  get_filename_component(base "${source}" NAME_WE)
  # Relative to the top build folder, where the commands run: the compiler cache
  # then sees the same command line in every checkout.
  set(object Tests/Serialization/Fuzz/obj/${base}-${key}.o)
  get_property(made GLOBAL PROPERTY VEZOD_FUZZ_OBJECT_${key})
  if(NOT made)
    set_property(GLOBAL PROPERTY VEZOD_FUZZ_OBJECT_${key} TRUE)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${object}
      COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${compiler} ${ARGN} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} ${headers}
      DEPFILE ${CMAKE_BINARY_DIR}/${object}.d
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      COMMENT "Building fuzzer object ${base}.o with clang"
      VERBATIM)
  endif()
  set(${out} ${CMAKE_BINARY_DIR}/${object} PARENT_SCOPE)
endfunction()

function(_vezod_make_fuzzer name)
  foreach(key SOURCES HEADERS INCLUDES LIBS C_SOURCES C_FLAGS)
    get_property(FUZZ_${key} GLOBAL PROPERTY VEZOD_FUZZER_${name}_${key})
  endforeach()
  set(fuzz_bin ${CMAKE_BINARY_DIR}/Tests/Serialization/Fuzz/bin)
  file(MAKE_DIRECTORY ${fuzz_bin} ${CMAKE_BINARY_DIR}/Tests/Serialization/Fuzz/obj)
  set(include_flags -I${PROJECT_SOURCE_DIR})
  foreach(folder IN LISTS FUZZ_INCLUDES)
    list(APPEND include_flags -I${folder})
  endforeach()
  # Coverage instrumentation without libFuzzer's main, which the link adds.
  set(objects)
  foreach(source IN LISTS FUZZ_SOURCES)
    _vezod_fuzz_object(object ${VEZOD_CLANGXX} ${source} "${FUZZ_HEADERS}"
      -std=c++17 -O1 -g1 -Wall -Wextra -fsanitize=fuzzer-no-link ${VEZOD_FUZZ_SANITIZERS} ${include_flags})
    list(APPEND objects ${object})
  endforeach()
  foreach(source IN LISTS FUZZ_C_SOURCES)
    _vezod_fuzz_object(object ${VEZOD_CLANG} ${source} ""
      -O1 -g1 -fsanitize=fuzzer-no-link ${VEZOD_FUZZ_SANITIZERS} ${FUZZ_C_FLAGS})
    list(APPEND objects ${object})
  endforeach()
  add_custom_command(
    OUTPUT ${fuzz_bin}/${name}
    COMMAND ${VEZOD_CLANGXX} -fsanitize=fuzzer ${VEZOD_FUZZ_SANITIZERS} ${VEZOD_FUZZ_LINK_OPTIONS} ${objects} ${FUZZ_LIBS} -o ${fuzz_bin}/${name}
    DEPENDS ${objects}
    COMMENT "Linking ${name} with clang"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${fuzz_bin}/${name})
  add_dependencies(${name} sources-of-${name})
endfunction()

# vezod_add_engine_fuzzer(NAME SOURCES <files> LIBRARY <libraries> [SYSTEM_INCLUDES <folders>] [DEPENDS <targets>]
#                         [LIBS <targets or -l flags>])
# A libFuzzer target over the running engine, for code that only works inside
# it (scripts in the managed runtime calling back into the engine). The given
# sources and those of the engine libraries named (their own lists, without their
# generated tables; the caller lists them) are compiled by clang with coverage and the sanitizers; the rest of
# the engine is linked as the project's compiler built it, so the fuzzer's
# feedback comes from the library under test. The link runs through clang
# (vezod-fuzz-link.sh stands in front of the project's link command). Not in
# the sanitizer builds, whose engine objects carry the other compiler's
# sanitizer calls. The binary lands in the fuzzers' bin folder; DEPENDS names
# what it needs beside it at run time, LIBS what <library> links by itself
# (its physics library, say), which the engine's other parts do not bring.
function(vezod_add_engine_fuzzer name)
  cmake_parse_arguments(FUZZ "" "" "LIBRARY;SOURCES;SYSTEM_INCLUDES;DEPENDS;LIBS" ${ARGN})
  if(NOT VEZOD_CLANGXX OR VEZOD_SANITIZE)
    return()
  endif()
  foreach(key SOURCES LIBRARY SYSTEM_INCLUDES DEPENDS LIBS)
    set_property(GLOBAL PROPERTY VEZOD_ENGINE_FUZZER_${name}_${key} "${FUZZ_${key}}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VEZOD_ENGINE_FUZZER_NAMES ${name})
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _vezod_make_engine_fuzzer [[${name}]])")
endfunction()

# The engine fuzzers' names, one a line, in the fuzzers' folder of the build:
# run-fuzz.sh's "engine" selection builds and runs only these (the normal
# build's other fuzzers are the sanitizer build's, which runs them already).
function(_vezod_write_engine_fuzzer_list)
  get_property(names GLOBAL PROPERTY VEZOD_ENGINE_FUZZER_NAMES)
  list(SORT names)
  string(REPLACE ";" "\n" lines "${names}")
  if(lines)
    set(lines "${lines}\n")
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/Tests/Serialization/Fuzz)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/Tests/Serialization/Fuzz/engine-fuzzers.txt CONTENT "${lines}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _vezod_write_engine_fuzzer_list)

function(_vezod_make_engine_fuzzer name)
  foreach(key SOURCES LIBRARY SYSTEM_INCLUDES DEPENDS LIBS)
    get_property(FUZZ_${key} GLOBAL PROPERTY VEZOD_ENGINE_FUZZER_${name}_${key})
  endforeach()
  set(fuzz_bin ${CMAKE_BINARY_DIR}/Tests/Serialization/Fuzz/bin)
  file(MAKE_DIRECTORY ${fuzz_bin} ${CMAKE_BINARY_DIR}/Tests/Serialization/Fuzz/obj)
  set(flags -std=c++17 -O1 -g1 -Wall -Wextra -fsanitize=fuzzer-no-link ${VEZOD_FUZZ_SANITIZERS}
    -I${PROJECT_SOURCE_DIR} -I${CMAKE_BINARY_DIR})
  foreach(folder IN LISTS FUZZ_SYSTEM_INCLUDES)
    list(APPEND flags -isystem ${folder})
  endforeach()
  # The libraries' own sources compile in the engine build's batches where a
  # whole batch is among them: most of a lone file's time is its headers.
  vezod_batched_sources(sources "${FUZZ_LIBRARY}" ${FUZZ_SOURCES})
  set(objects)
  foreach(source IN LISTS sources)
    _vezod_fuzz_object(object ${VEZOD_CLANGXX} ${source} "" ${flags})
    list(APPEND objects ${object})
  endforeach()
  add_executable(${name} EXCLUDE_FROM_ALL ${objects})
  string(REPLACE ";" " " sanitizers "${VEZOD_FUZZ_SANITIZERS}")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${fuzz_bin}
    RULE_LAUNCH_LINK "${PROJECT_SOURCE_DIR}/cmake/vezod-fuzz-link.sh ${VEZOD_CLANGXX} ${sanitizers} --")
  # The libraries' generated tables stay the project compiler's objects.
  foreach(library IN LISTS FUZZ_LIBRARY)
    target_sources(${name} PRIVATE "$<FILTER:$<TARGET_OBJECTS:${library}>,INCLUDE,/Generated/>")
  endforeach()
  get_target_property(libraries VezodEngine INTERFACE_LINK_LIBRARIES)
  list(REMOVE_ITEM libraries ${FUZZ_LIBRARY})
  foreach(library IN LISTS libraries)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${library}>)
    target_link_libraries(${name} PRIVATE ${library})
  endforeach()
  # What the library under test links itself, which the engine's parts do not
  # bring (the library's own link goes with it).
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
  add_dependencies(${name} BindingsGenerated ${FUZZ_DEPENDS})
endfunction()
