# Small services: command line, paths, dates, checksums and hashes, identifiers,
# compression, application information; and the constant strings and UTF text that
# live beside the other string code.
list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncOperation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compressor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRC32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FNVHash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrowableBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hash128.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LzmaDecompressor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MurmurHash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathNameUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpookyHash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UniqueIDGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserAuthorization.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodGUID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Strings/CommonStrings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Strings/ConstantString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Strings/UTF8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Strings/UTF16String.cpp
)
