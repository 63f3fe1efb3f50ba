list(APPEND PLAYER_TEST_SOURCES ${PROJECT_SOURCE_DIR}/Tests/Camera/GraphicsSettingsTests.cpp)
