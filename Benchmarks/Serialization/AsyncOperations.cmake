# The background scene load against the synchronous one: its own binary, so that
# its benchmark class is registered before the class registry is built.
vezod_add_benchmark(AsyncLoadingBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/AsyncLoadingBenchmarks.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchAsset.cpp)
if(TARGET VezodDataFolderBuilder)
  target_link_libraries(AsyncLoadingBenchmarks PRIVATE VezodDataFolderBuilder)
endif()
