list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerManagerAccess.cpp
)
