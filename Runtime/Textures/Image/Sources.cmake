# The software image code: formats, image views, pixel conversion, half floats,
# colour encodings, and the software decoders of the block formats.
list(APPEND TEXTURES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ASTCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ATCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorEncodings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXTDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ETCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HalfFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageReference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PVRTCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareTextureDecoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureFormat.cpp
)
