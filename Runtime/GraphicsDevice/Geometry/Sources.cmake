# Index-list utilities for meshes and other geometry: vertex welding.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VertexWelding.cpp
)
