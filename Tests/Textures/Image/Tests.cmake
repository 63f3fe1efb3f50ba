list(APPEND TEXTURES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ColorEncodingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrunchDecompressionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CubemapFilterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXTCompressionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXTDecompressionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HalfFloatTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImagePixelAccessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageReferenceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareTextureDecodersTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfaceBlitterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureFormatTests.cpp
)
