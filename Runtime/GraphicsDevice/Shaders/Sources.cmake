# Built-in shader parameters and channel assignment.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinShaderParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelAssigns.cpp
)
