# Strings benchmarks: the log line against fprintf + fflush, Format against snprintf.
vezod_add_benchmark(CoreStringsBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/StringsBenchmarks.cpp)
