list(APPEND PLATFORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/JoystickInputTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyTablesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResolutionListTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowInputTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Player/Support/PlayerTestSupport.cpp
)
