# Oracle libraries linked into CoreTests (areas add lines here).
# Misc: zlib's crc32 checks the CRC-32; liblz4 (linked through Core) checks LZ4 blocks.
find_package(ZLIB REQUIRED)
target_link_libraries(CoreTests PRIVATE ZLIB::ZLIB)
# Math: Eigen is header-only; GLM sits in the default include path.
target_include_directories(CoreTests PRIVATE /usr/include/eigen3)
