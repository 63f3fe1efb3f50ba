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
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/CacheReaderBase.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/CacheWriterBase.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/CachedReader.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/CachedWriter.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/MemoryCacheReader.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/MemoryCacheWriter.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/StreamedBinaryWrite.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/TypeTree.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/TypeTreeUtility.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/AllowNameConversions.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/SafeBinaryRead.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/SafeBinaryReadConverters.cpp
)
set(FUZZ_SAFE_BINARY_READ_HEADERS
  ${CMAKE_CURRENT_LIST_DIR}/FuzzRuntime.h
  ${CMAKE_CURRENT_LIST_DIR}/../StreamedTransferSupport.h
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Containers/dynamic_array.h
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/AllowNameConversions.h
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/CachedReader.h
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/SafeBinaryRead.h
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/SerializeTraits.h
  ${PROJECT_SOURCE_DIR}/Runtime/Serialization/TypeTree.h
)
vezod_add_fuzzer(FuzzSafeBinaryRead SOURCES ${FUZZ_SAFE_BINARY_READ_SOURCES} HEADERS ${FUZZ_SAFE_BINARY_READ_HEADERS})
