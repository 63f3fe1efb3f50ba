list(APPEND MONO_SOURCES
  # Raisers, pending exceptions, logging and stack-trace locations
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingExceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingStackTrace.cpp
)
