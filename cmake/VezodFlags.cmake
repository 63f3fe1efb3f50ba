# Compiler flags shared by every target of the player.

set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g")
set(CMAKE_CXX_FLAGS_RELEASE "-O2")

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

# Sanitizer builds only need line tables for their reports.
if(VEZOD_SANITIZE)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1")
endif()

# Test sources: the engine code they call is built with the flags above; the
# tests themselves compile unoptimised with line tables only, which halves the
# build (gtest assertions expand to large functions). In an AddressSanitizer
# build they are not instrumented either: the engine objects are, and that is
# where the memory errors to find are. ThreadSanitizer needs every access that
# threads share instrumented, so its tests keep the sanitizer.
if(VEZOD_SANITIZE STREQUAL "address")
  set(VEZOD_TEST_COMPILE_OPTIONS -O0 -g1 -fno-sanitize=address,undefined)
elseif(VEZOD_SANITIZE STREQUAL "thread")
  set(VEZOD_TEST_COMPILE_OPTIONS -g1)
else()
  set(VEZOD_TEST_COMPILE_OPTIONS -O0 -g1)
endif()

if(VEZOD_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Route every memory label to the system allocator so the sanitizer sees each block.
  add_compile_definitions(VEZOD_MEMORY_SYSTEM_ALLOCATOR=1 VEZOD_ADDRESS_SANITIZER=1)
elseif(VEZOD_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(VEZOD_MEMORY_SYSTEM_ALLOCATOR=1 VEZOD_THREAD_SANITIZER=1)
elseif(VEZOD_SANITIZE)
  message(FATAL_ERROR "VEZOD_SANITIZE must be empty, 'address' or 'thread'")
endif()

# The 16-byte compare-and-swap goes through the __sync builtins on unsigned __int128,
# which g++ inlines as lock cmpxchg16b with -mcx16 (no libatomic call).
