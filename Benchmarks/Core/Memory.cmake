vezod_add_benchmark(CoreMemoryBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/MemoryBenchmarks.cpp LIBS ${CMAKE_DL_LIBS})
# The same benchmarks with jemalloc as the process's malloc (it cannot be opened locally).
find_library(JEMALLOC_LIBRARY NAMES libjemalloc.so.2 jemalloc)
if(JEMALLOC_LIBRARY)
  vezod_add_benchmark(CoreMemoryBenchmarksJemalloc SOURCES ${CMAKE_CURRENT_LIST_DIR}/MemoryBenchmarks.cpp LIBS ${CMAKE_DL_LIBS} ${JEMALLOC_LIBRARY})
  target_compile_definitions(CoreMemoryBenchmarksJemalloc PRIVATE VEZOD_SYSTEM_MALLOC_NAME="jemalloc")
endif()
