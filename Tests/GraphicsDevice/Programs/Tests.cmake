list(APPEND GRAPHICSDEVICE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramCreationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramParametersTests.cpp
)
