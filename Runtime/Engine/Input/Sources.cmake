# The input manager and axes, the key names, input events and the GUI event
# queue; touches made from pointer events, and the desktop's sensor answers.
list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeyNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIEventManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TouchPhaseEmulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MobileSensorStubs.cpp
)
