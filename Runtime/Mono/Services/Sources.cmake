list(APPEND MONO_SOURCES
  # Object services for scripts, component queries and messages, the hosts the
  # object model calls
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingObjectServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComponentQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingHost.cpp
  # Built-in resources by managed type and name
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinResources.cpp
)
