# Jobs benchmarks: the job queue, fences and the threaded stream buffer beside
# oneTBB, std::async, eventfd and boost::lockfree anchors. An anchor whose
# library is missing is left out of the run instead of failing the build.
find_package(TBB QUIET)
include(CheckIncludeFileCXX)
check_include_file_cxx(boost/lockfree/spsc_queue.hpp VEZOD_HAVE_BOOST_LOCKFREE)
set(VEZOD_JOBS_BENCHMARK_LIBS)
if(TBB_FOUND)
  list(APPEND VEZOD_JOBS_BENCHMARK_LIBS TBB::tbb)
endif()
vezod_add_benchmark(CoreJobsBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/JobsBenchmarks.cpp LIBS ${VEZOD_JOBS_BENCHMARK_LIBS})
target_compile_definitions(CoreJobsBenchmarks PRIVATE
  VEZOD_HAVE_TBB=$<BOOL:${TBB_FOUND}>
  VEZOD_HAVE_BOOST_LOCKFREE=$<BOOL:${VEZOD_HAVE_BOOST_LOCKFREE}>)
