list(APPEND PLATFORM_LINUX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CursorTextures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cursors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopShell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameTicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JoystickInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResolutionList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenManagerLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecondaryDisplays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowDestruction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowInput.cpp
)
