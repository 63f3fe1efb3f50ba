list(APPEND PLATFORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NScreenBridgeTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Player/Support/PlayerTestSupport.cpp
)
