# Sparse textures: tiles uploaded and evicted one at a time.
list(APPEND TEXTURE_CLASSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SparseTexture.cpp
)
