# The texture ID map and the vertex declaration cache.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextureIdMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexDeclarationCache.cpp
)
