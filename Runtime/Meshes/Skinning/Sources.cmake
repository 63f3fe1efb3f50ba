# The skinning work item, the animation module's skin-matrix hook, the skinning kernels, the deformation of one item and
# the transforms of vertex ranges by one matrix.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SkinMeshInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimatorSkinMatricesTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinningKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeformSkinnedMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexTransformKernels.cpp
)
