vezod_add_benchmark(CoreMemoryBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/MemoryBenchmarks.cpp LIBS ${CMAKE_DL_LIBS})
