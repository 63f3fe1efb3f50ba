list(APPEND GRAPHICSDEVICE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxCommandStreamTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceClientTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceModesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceStressTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceWorkerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayListSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadedDisplayListTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadedDynamicVBOTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadedResourcesTests.cpp
)
