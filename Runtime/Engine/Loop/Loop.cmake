# What the frame, start-up and shutdown read from the settings managers, and
# the player's pause, focus, quit and frame-rate state.
list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerManagerAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerState.cpp
)
