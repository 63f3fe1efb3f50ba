# Math benchmarks
vezod_add_benchmark(CoreCurveBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/CurveBenchmarks.cpp ${CMAKE_CURRENT_LIST_DIR}/GradientBenchmarks.cpp)
vezod_add_benchmark(CoreMathBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/MathBenchmarks.cpp)
target_include_directories(CoreMathBenchmarks PRIVATE /usr/include/eigen3)
