list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NativePlugins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginInterfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadedPlugins.cpp
)
