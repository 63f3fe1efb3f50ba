# The threaded device: the command stream, the client-side records, the
# render-thread worker and the recording client.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayListContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxCommandStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceClientCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceClientResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadedDisplayList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadedDynamicVBO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadedResources.cpp
)
