# The player-preferences front end; the store itself is the platform layer's.
list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerPrefs.cpp
)
