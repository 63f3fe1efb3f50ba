list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RegisterRuntimeInitializeAndCleanupTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CallbackArrayTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicLibraryTests.cpp
)
