# The device capability record.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsCaps.cpp
)
