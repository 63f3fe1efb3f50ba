# The software image code: formats, image views and buffers, the surface
# blitters, half floats, colour encodings, per-pixel access, and the software
# decoders and encoder of the block formats; the unpacking of crunched data
# and the cube-map filter.
list(APPEND TEXTURES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ASTCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ATCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorEncodings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrunchDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CubemapFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXTCompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXTDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ETCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HalfFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImagePixelAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageReference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PVRTCDecompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareTextureDecoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StbImageKits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceBlitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceBlitterFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceBlitterInteger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureFormat.cpp
)
# The stb kits' implementation keeps its macros and static functions to itself.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/StbImageKits.cpp PROPERTIES VEZOD_COMPILE_ALONE TRUE)
# The blitters' row loops, the block cutting of the DXT encoder and the stb kits
# are optimised in every build type, as their anchors (memcpy, the system's stb
# library) are: the default -O1 neither inlines the per-pixel helpers nor
# vectorises the row loops, and -O3 vectorises the converters (a 1024 x 1024
# RGB565 to ARGB8888 copy went from 21 to under 5 times a memcpy). Nothing here
# is built with fast-math, so every result stays bit for bit the same.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceBlitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceBlitterFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceBlitterInteger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXTCompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StbImageKits.cpp
  PROPERTIES COMPILE_OPTIONS -O3)
