list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EngineShutdown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineStartup.cpp
)
