# Misc benchmarks: checksums, hashes and the compressor front end, each beside the
# library it is measured against (zlib, XXH3, liblz4, xz).
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEZOD_XXHASH REQUIRED IMPORTED_TARGET libxxhash)
vezod_add_benchmark(CoreMiscBenchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/MiscBenchmarks.cpp
  LIBS ZLIB::ZLIB PkgConfig::VEZOD_XXHASH)
