# Libraries used by Core areas, and compile settings they need; kept in one place.
# Included after the Core target exists.
find_package(PkgConfig REQUIRED)

# Compressor front end: LZ4 block API.
pkg_check_modules(VEZOD_LZ4 REQUIRED IMPORTED_TARGET liblz4)
# VezodGUID::Init: random UUIDs.
pkg_check_modules(VEZOD_UUID REQUIRED IMPORTED_TARGET uuid)
# ApplicationInfo: the bundle's Contents/Info.plist.
pkg_check_modules(VEZOD_PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
target_link_libraries(Core PUBLIC PkgConfig::VEZOD_LZ4 PkgConfig::VEZOD_UUID PkgConfig::VEZOD_PLIST)

# LZMA decoding: the LZMA SDK's C decoder (lzma-dev ships it as source) is compiled
# into Core, single-threaded. Its headers are included as <lzma/LzmaDec.h>.
find_path(VEZOD_LZMA_SDK_DIR LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED)
set(VEZOD_LZMA_SDK_SOURCES ${VEZOD_LZMA_SDK_DIR}/LzmaDec.c)
target_sources(Core PRIVATE ${VEZOD_LZMA_SDK_SOURCES})
# Third-party code: its warnings are not ours to fix.
set_source_files_properties(${VEZOD_LZMA_SDK_SOURCES} PROPERTIES
  VEZOD_COMPILE_ALONE ON
  COMPILE_DEFINITIONS _7ZIP_ST
  COMPILE_OPTIONS -w)

# Every allocation and free of the engine runs through the memory manager and its
# heaps, whose paths are chains of small functions: they are optimised in every build
# type (the default -O1 inlines almost nothing, which doubled their time).
set(VEZOD_MEMORY_HOT_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/Memory/MemoryManager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Memory/GlobalOperators.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Allocator/TLSF.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Allocator/DynamicHeapAllocator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Allocator/PoolAddressIndex.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Allocator/HeapArenas.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Allocator/BucketAllocator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Allocator/DualThreadAllocator.cpp)
set_source_files_properties(${VEZOD_MEMORY_HOT_SOURCES} PROPERTIES COMPILE_OPTIONS -O2)
