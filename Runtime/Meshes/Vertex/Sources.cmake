# The owned vertex block: layout, resizing, copies with format conversion,
# remapping and byte swapping.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VertexData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexDataTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexDataWeld.cpp
)
