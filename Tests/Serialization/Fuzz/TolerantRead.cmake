# The tolerant reader over a fixed stored tree. Only the sources it needs: the
# cached reader, the type tree (with the common strings it resolves names in),
# the reader with its converters and rename registry, and the writer for seeds.
set(FUZZ_SAFE_BINARY_READ_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SafeBinaryReadFuzzer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzRuntime.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Memory/MemoryLabels.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Strings/CommonStrings.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Logging/Debugger.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/CacheReaderBase.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/CacheWriterBase.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/CachedReader.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/CachedWriter.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/MemoryCacheReader.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/MemoryCacheWriter.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/StreamedBinaryWrite.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/TypeTree.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/TypeTreeUtility.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/AllowNameConversions.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/SafeBinaryRead.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/SafeBinaryReadConverters.cpp
)
set(FUZZ_SAFE_BINARY_READ_HEADERS
  ${CMAKE_CURRENT_LIST_DIR}/FuzzRuntime.h
  ${CMAKE_CURRENT_LIST_DIR}/../StreamedTransferSupport.h
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Containers/dynamic_array.h
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/AllowNameConversions.h
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/CachedReader.h
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/SafeBinaryRead.h
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/SerializeTraits.h
  ${PROJECT_SOURCE_DIR}/Runtime/Objects/Transfer/TypeTree.h
)
vezod_add_fuzzer(FuzzSafeBinaryRead SOURCES ${FUZZ_SAFE_BINARY_READ_SOURCES} HEADERS ${FUZZ_SAFE_BINARY_READ_HEADERS})
