list(APPEND MONO_SOURCES
  # The scripting manager, the common classes and the script registry
  ${CMAKE_CURRENT_LIST_DIR}/CommonScriptingClasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoScriptManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingManager.cpp
  # MonoManager: reload and lookups
  ${CMAKE_CURRENT_LIST_DIR}/MonoManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoManagerLookups.cpp
  # Initialise-on-load methods
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeInitializeOnLoadManager.cpp
)
