list(APPEND GRAPHICSDEVICE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceSetupTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeometryJobTasksTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceBaseTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceBuffersTests.cpp
)
