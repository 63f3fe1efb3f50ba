# Vertex layouts and the vertex formats geometry producers hand to the device.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MeshVertexFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexTransforms.cpp
)
