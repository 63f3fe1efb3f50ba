list(APPEND ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuildSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QualitySettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsLoadingTests.cpp
)
