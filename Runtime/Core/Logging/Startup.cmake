# Ordered start-up and shutdown, engine-wide callback lists, the module list and
# the dynamic-library loader (sources in Runtime/Core/Startup).
list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../Startup/RegisterRuntimeInitializeAndCleanup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Startup/GlobalCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Startup/PlayerLoopCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Startup/ModuleManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Startup/DynamicLibrary.cpp
)
