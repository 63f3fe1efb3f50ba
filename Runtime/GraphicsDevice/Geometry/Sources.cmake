# Index-list utilities for meshes and other geometry: list <-> strip conversion
# (over the mesh subsystem's striper) and vertex welding.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TriStripUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexWelding.cpp
)
