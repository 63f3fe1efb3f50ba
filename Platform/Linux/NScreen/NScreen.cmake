# The remote-screen bridge: the shared-memory segment of a host process and
# the module that exchanges input and frames through it.
list(APPEND PLATFORM_LINUX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NScreenBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NScreenModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NScreenSharedMem.cpp
)
