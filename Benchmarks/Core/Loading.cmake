# An asset bundle of 64 files loaded on the loading thread: the heaps under a whole
# load and unload. Its own binary, as it starts the file and serialization services.
vezod_add_benchmark(CoreLoadingBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoadingBenchmarks.cpp LIBS VezodDataFolderBuilder)
target_compile_definitions(CoreLoadingBenchmarks PRIVATE VEZOD_BENCHMARK_TMP_FOLDER="${CMAKE_BINARY_DIR}/test-tmp")
