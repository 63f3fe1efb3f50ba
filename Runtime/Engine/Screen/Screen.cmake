list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HeadlessScreenManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenManager.cpp
)
