list(APPEND GRAPHICSDEVICE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BatchingTransformsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderMultipleMeshesTests.cpp
)
