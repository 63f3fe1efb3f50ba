# Device statistics.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceStats.cpp
)
