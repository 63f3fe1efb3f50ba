# The input manager and axes, the key names, input events and the GUI event queue.
list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeyNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIEventManager.cpp
)
