# Blend-shape channels and frames, and their application by weight.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BlendShapeData.cpp
)
