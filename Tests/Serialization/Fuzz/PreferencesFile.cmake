# The typed preferences file of the preference stores. Only the sources its
# parser and writer need.
set(FUZZ_PREFERENCES_FILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesFileFuzzer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzRuntime.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Memory/MemoryLabels.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Misc/CRC32.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Misc/PreferencesFile.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Strings/Format.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Strings/StackOrTempBuffer.cpp
)
set(FUZZ_PREFERENCES_FILE_HEADERS
  ${CMAKE_CURRENT_LIST_DIR}/FuzzRuntime.h
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Misc/CRC32.h
  ${PROJECT_SOURCE_DIR}/Runtime/Core/Misc/PreferencesFile.h
)
vezod_add_fuzzer(FuzzPreferencesFile SOURCES ${FUZZ_PREFERENCES_FILE_SOURCES} HEADERS ${FUZZ_PREFERENCES_FILE_HEADERS})
