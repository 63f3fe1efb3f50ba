# Bit-packed number arrays and the compressed stored form of meshes.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PackedBitVector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompressedMesh.cpp
)
