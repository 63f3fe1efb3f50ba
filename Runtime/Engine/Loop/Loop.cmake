# What the frame, start-up and shutdown read from the settings managers.
list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerManagerAccess.cpp
)
