list(APPEND ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeyNamesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputEventTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TouchPhaseEmulationTests.cpp
)
