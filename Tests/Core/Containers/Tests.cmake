list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dynamic_arrayTests.cpp
)
