list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HeadlessScreenManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenManager.cpp
)
