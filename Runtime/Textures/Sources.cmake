# The texture classes and the built-in textures.
list(APPEND TEXTURES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinTextures.cpp
)
