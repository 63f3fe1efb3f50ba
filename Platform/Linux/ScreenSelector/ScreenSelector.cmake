# The resolution dialog and the player's input configuration.
list(APPEND PLATFORM_LINUX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DialogCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenSelector.cpp
)
# The X headers' macros (None, Status, Bool) must not reach the other files of a batch.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ScreenSelector.cpp PROPERTIES VEZOD_COMPILE_ALONE ON)
