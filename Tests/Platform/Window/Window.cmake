list(APPEND PLATFORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CursorsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareReportTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JoystickInputTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyTablesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultipleDisplaysTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NScreenHostTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerApplicationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerWindowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResolutionListTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenSelectorWindowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowInputTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTestGL.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Player/Support/PlayerTestSupport.cpp
)
# The X headers define macros (Window, Display, None, Status) that must not
# reach the other files of a batch.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/PlayerWindowTests.cpp ${CMAKE_CURRENT_LIST_DIR}/CursorsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultipleDisplaysTests.cpp ${CMAKE_CURRENT_LIST_DIR}/HardwareReportTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NScreenHostTests.cpp ${CMAKE_CURRENT_LIST_DIR}/ScreenSelectorWindowTests.cpp
  PROPERTIES VEZOD_COMPILE_ALONE ON)
