# Bit-packed number arrays and the compressed stored forms of meshes and of
# rotation curves.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PackedBitVector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompressedMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompressedAnimationCurve.cpp
)
