list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LogAssertTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogOnceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogRateLimitTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StacktraceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChildProcess.cpp
)

# The console tests run their scenarios in this child process: redirecting the
# standard streams inside the test runner would eat its own output. Exported
# symbols let the stack walker name the engine's frames.
add_executable(VezodConsoleTestHelper ${CMAKE_CURRENT_LIST_DIR}/ConsoleTestHelper.cpp ${PROJECT_SOURCE_DIR}/Tests/Support/TestRuntime.cpp)
target_sources(VezodConsoleTestHelper PRIVATE $<TARGET_OBJECTS:Core>)
target_link_libraries(VezodConsoleTestHelper PRIVATE Core)
set_target_properties(VezodConsoleTestHelper PROPERTIES ENABLE_EXPORTS ON)

# A tiny library for the loader and stack-walker tests, opened at run time.
add_library(VezodLogTestLibrary SHARED ${CMAKE_CURRENT_LIST_DIR}/TestLibrary.cpp)

vezod_build_path(console_test_helper $<TARGET_FILE:VezodConsoleTestHelper>)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ConsoleTests.cpp PROPERTIES
  COMPILE_DEFINITIONS "VEZOD_CONSOLE_TEST_HELPER=${console_test_helper}")
vezod_build_path(log_test_library $<TARGET_FILE:VezodLogTestLibrary>)
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/StacktraceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicLibraryTests.cpp
  PROPERTIES COMPILE_DEFINITIONS "VEZOD_LOG_TEST_LIBRARY=${log_test_library}")

# The test binary is defined after the area lists are read; its dependencies on
# the helper and the library are added once it exists.
cmake_language(DEFER CALL add_dependencies CoreTests VezodConsoleTestHelper VezodLogTestLibrary)
