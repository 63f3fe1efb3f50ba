list(APPEND MONO_SOURCES
  # Object layout measured at start, strings, arrays, objects and fields
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingStrings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingArrays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingObjects.cpp
  # Classes, methods and the searches by name
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingClasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingMethods.cpp
  # Collection, threads and internal-call strings
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingGC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingThreads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ICallString.cpp
)
