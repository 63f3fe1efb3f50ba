# Misc tests, and those of the constant strings and UTF text that live in Strings/.
list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationInfoTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommonStringsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompressorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConstantStringTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRC32Tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTimeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FNVHashTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalPreferencesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesFileTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrowableBufferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hash128Tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MurmurHashTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathNameUtilityTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpookyHashTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UniqueIDGeneratorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserAuthorizationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UTF16StringTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UTF8Tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodGUIDTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeakPtrSharedDataTests.cpp
)
