# The skinning work item, the skinning kernels and the deformation of one item.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SkinMeshInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinningKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeformSkinnedMesh.cpp
)
