# The software image code: formats, image views, pixel conversion, half floats,
# colour encodings and DXT decoding.
list(APPEND TEXTURES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ColorEncodings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXTDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HalfFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageReference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureFormat.cpp
)
