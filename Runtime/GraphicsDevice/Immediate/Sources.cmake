# Immediate-mode drawing and immediate shapes.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DrawImmediate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceImmediate.cpp
)
