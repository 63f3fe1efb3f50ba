# Index-list utilities for meshes and other geometry: list <-> strip conversion,
# the striper, and vertex welding.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Striper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TriStripUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexWelding.cpp
)
