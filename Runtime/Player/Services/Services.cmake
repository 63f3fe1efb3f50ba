list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerLoadingServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneUnloading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingRuntimeHost.cpp
)
