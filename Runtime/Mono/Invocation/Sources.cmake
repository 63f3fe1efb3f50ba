list(APPEND MONO_SOURCES
  # Argument lists, invocations and static calls
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingArguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingInvocation.cpp
)
