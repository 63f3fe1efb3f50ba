# Built-in shader parameters, channel assignment, the texture environments and
# the default textures they bind.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinShaderParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelAssigns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultTextures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TexEnv.cpp
)
