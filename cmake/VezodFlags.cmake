# Compiler flags shared by every target of the player.

# Debug information: line tables by default (-g1: every backtrace, sanitizer
# report and crash handler names functions, files and lines), which compile in
# two thirds of the time of full information (-g) and link faster, the build's
# largest costs. VEZOD_DEBUG_INFO=full adds variables and types for a debugger.
set(VEZOD_DEBUG_INFO "lines" CACHE STRING "Debug information: lines (-g1) or full (-g)")
if(VEZOD_DEBUG_INFO STREQUAL "lines")
  set(VEZOD_DEBUG_FLAG -g1)
elseif(VEZOD_DEBUG_INFO STREQUAL "full")
  set(VEZOD_DEBUG_FLAG -g)
else()
  message(FATAL_ERROR "VEZOD_DEBUG_INFO must be 'lines' or 'full'")
endif()
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 ${VEZOD_DEBUG_FLAG}")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 ${VEZOD_DEBUG_FLAG}")
set(CMAKE_CXX_FLAGS_RELEASE "-O2")

# Every test binary and tool links the engine's objects, more than a hundred
# executables per CI run: lld links them in a quarter of the default linker's
# time and half its processor time, gold in half the time. VEZOD_LINKER=default
# keeps the compiler's own choice.
set(VEZOD_LINKER "auto" CACHE STRING "Linker: auto (lld, else gold), lld, gold or default")
if(VEZOD_LINKER STREQUAL "auto")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VEZOD_LINKER_LLD_WORKS)
  if(VEZOD_LINKER_LLD_WORKS)
    add_link_options(-fuse-ld=lld)
    set(vezod_linker_is_lld ON)
  else()
    check_linker_flag(CXX -fuse-ld=gold VEZOD_LINKER_GOLD_WORKS)
    if(VEZOD_LINKER_GOLD_WORKS)
      add_link_options(-fuse-ld=gold)
    endif()
  endif()
elseif(NOT VEZOD_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${VEZOD_LINKER})
  if(VEZOD_LINKER STREQUAL "lld")
    set(vezod_linker_is_lld ON)
  endif()
endif()
# Links run side by side: each executable links the whole engine, so a change
# to it relinks every test binary and tool at once, and the build's jobs alone
# keep the processors busy. lld's own threads then only add contention: they
# fault in the pages of one output mapping of up to 200 MB (the sanitizer
# builds') from several threads at once, which contend in the kernel, and
# system time grows.
# With one thread per link the address build's links took a quarter less
# processor time (a new clone's, a seventh), and ended sooner. The output is
# the same for any count.
# VEZOD_LINKER_THREADS=0 leaves the count to lld (every processor), which
# relinks a lone executable in less wall time.
set(VEZOD_LINKER_THREADS "1" CACHE STRING "Threads of each lld link: a count, or 0 for lld's own choice")
if(vezod_linker_is_lld AND NOT VEZOD_LINKER_THREADS STREQUAL "0")
  add_link_options(-Wl,--threads=${VEZOD_LINKER_THREADS})
endif()

# Floating point exactly as written: several results are pinned to 7-8 digits.
# The global operator new returns null after the out-of-memory report, so the
# compiler must not assume it never does (-fcheck-new).
# {pointer, tag} words of the lock-free containers use a 16-byte compare-and-swap.
add_compile_options(
  -Wall -Wextra
  -ffp-contract=off -fno-fast-math
  -mcx16
  $<$<COMPILE_LANGUAGE:CXX>:-fcheck-new>
)

# __FILE__, which log messages print, names a file by its path below the source
# root ("Runtime/Core/..."), wherever the checkout lies. The compiler cache
# hands the compiler paths relative to the build folder, hence the second map.
file(RELATIVE_PATH VEZOD_SOURCE_FROM_BUILD "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" VEZOD_SOURCE_FROM_BUILD "${VEZOD_SOURCE_FROM_BUILD}")
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
if(VEZOD_SOURCE_FROM_BUILD)
  add_compile_options("-fmacro-prefix-map=${VEZOD_SOURCE_FROM_BUILD}/=")
endif()

# Sanitizers. Their compile flags and defines go to the engine's own code only
# (vezod_engine_target below); executables link the runtime. Sanitizer builds
# only need line tables for their reports.
if(VEZOD_SANITIZE STREQUAL "address")
  set(VEZOD_SANITIZER_COMPILE_OPTIONS -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Route every memory label to the system allocator so the sanitizer sees each block.
  set(VEZOD_SANITIZER_DEFINITIONS VEZOD_MEMORY_SYSTEM_ALLOCATOR=1 VEZOD_ADDRESS_SANITIZER=1)
  add_link_options(-fsanitize=address,undefined)
elseif(VEZOD_SANITIZE STREQUAL "thread")
  # g++ warns that it cannot instrument std::atomic_thread_fence; the fences
# the engine uses sit beside atomics that it does instrument.
  set(VEZOD_SANITIZER_COMPILE_OPTIONS -g1 -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  set(VEZOD_SANITIZER_DEFINITIONS VEZOD_MEMORY_SYSTEM_ALLOCATOR=1 VEZOD_THREAD_SANITIZER=1)
  add_link_options(-fsanitize=thread)
elseif(VEZOD_SANITIZE)
  message(FATAL_ERROR "VEZOD_SANITIZE must be empty, 'address' or 'thread'")
endif()
# The sanitizers' metadata gives a whole-engine executable about a million
# relative relocations, which the loader applies at every start (half a second
# of each test process and of each player a test starts): sanitizer builds,
# which only run tests, link position-dependent executables instead.
if(VEZOD_SANITIZE)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# vezod_engine_target(<target>): the engine's own code, built with the sanitizer
# of the build.
# The engine's files compile in batches (see VezodBatches.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/VezodBatches.cmake)
option(VEZOD_BATCH_ENGINE "Compile the engine's files in batches" ON)
set(VEZOD_ENGINE_BATCH_SIZE 8 CACHE STRING "Engine files per batch")
function(vezod_engine_target target)
  target_compile_options(${target} PRIVATE ${VEZOD_SANITIZER_COMPILE_OPTIONS})
  target_compile_definitions(${target} PRIVATE ${VEZOD_SANITIZER_DEFINITIONS})
  # Only the engine's object libraries: in a static library a batch would pull
  # every file of it into executables that need one.
  get_target_property(type ${target} TYPE)
  if(VEZOD_BATCH_ENGINE AND type STREQUAL "OBJECT_LIBRARY")
    vezod_compile_in_batches(${target} ${VEZOD_ENGINE_BATCH_SIZE})
  endif()
endfunction()

# Test sources compile unoptimised with line tables, which halves the build
# (gtest assertions expand to large functions); the engine code they call keeps
# the flags above. In an AddressSanitizer build they are not instrumented: the
# engine objects are, and that is where the memory errors to find are; their
# command lines then equal the normal build's, so ccache compiles them once for
# both. ThreadSanitizer needs every access that threads share instrumented, so
# its tests keep the sanitizer. VEZOD_TEST_ADDRESS_SANITIZER_DEFINITIONS is for
# the few test files that must know they run under AddressSanitizer.
set(VEZOD_TEST_COMPILE_OPTIONS -O0 -g1)
set(VEZOD_TEST_ADDRESS_SANITIZER_DEFINITIONS)
if(VEZOD_SANITIZE STREQUAL "address")
  set(VEZOD_TEST_ADDRESS_SANITIZER_DEFINITIONS VEZOD_ADDRESS_SANITIZER=1)
elseif(VEZOD_SANITIZE STREQUAL "thread")
  set(VEZOD_TEST_COMPILE_OPTIONS -O0 -g1 ${VEZOD_SANITIZER_COMPILE_OPTIONS})
  foreach(definition IN LISTS VEZOD_SANITIZER_DEFINITIONS)
    list(APPEND VEZOD_TEST_COMPILE_OPTIONS -D${definition})
  endforeach()
endif()

# The 16-byte compare-and-swap goes through the __sync builtins on unsigned __int128,
# which g++ inlines as lock cmpxchg16b with -mcx16 (no libatomic call).

# vezod_part_requires(<part> <parts...>): the engine parts whose code <part> calls.
# A test binary that links <part> through PARTS gets them too (vezod_part_closure),
# so a part that starts to call another needs no edit of every PARTS list.
function(vezod_part_requires part)
  set_property(GLOBAL APPEND PROPERTY VEZOD_PART_REQUIRES_${part} ${ARGN})
endfunction()

# vezod_part_closure(<out> <parts...>): the parts and everything they require.
function(vezod_part_closure out)
  set(result ${ARGN})
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue part)
    get_property(required GLOBAL PROPERTY VEZOD_PART_REQUIRES_${part})
    foreach(other IN LISTS required)
      if(NOT other IN_LIST result)
        list(APPEND result ${other})
        list(APPEND queue ${other})
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
