# The GUI state and clip stack, texture drawing, styles and contents, the
# native controls, windows, the manager and module, the software cursor host
# and the natives of the managed GUI classes.
list(APPEND IMGUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DrawGUITexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIElements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUISoftwareCursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUITextSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IMGUIModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIWindows/GUIWindows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/EventBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/GUIElementBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/GUIBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/GUIStyleBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/GUIUtilityBindings.cpp)
