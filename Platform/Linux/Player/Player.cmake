list(APPEND PLATFORM_LINUX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HardwareInfoReporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitSignals.cpp
)
# The scripting host's start and stop, the initialise-on-load methods and the
# frame's managed calls, registered into the player's seam when the player is
# built with the host; without it the player runs without scripts.
if(EXISTS ${PROJECT_SOURCE_DIR}/Runtime/Mono/Host/MonoRuntime.h)
  list(APPEND PLATFORM_LINUX_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlayerScripting.cpp)
endif()
