# The skinning work item.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SkinMeshInfo.cpp
)
