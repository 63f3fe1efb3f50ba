list(APPEND ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RuntimePlatformTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareReportTests.cpp
)
