list(APPEND MONO_SOURCES
  # Runtime start and stop, crash signals, native libraries, platform code
  ${CMAKE_CURRENT_LIST_DIR}/MonoRuntime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoCrashHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoNativeLibraries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoPlatformCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoStackTraceSupport.cpp
  # Wrappers of engine objects
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingWrapperHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingObjectWrapper.cpp
)
