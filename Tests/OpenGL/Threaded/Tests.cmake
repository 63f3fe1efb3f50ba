list(APPEND OPENGL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceGLModesTests.cpp
  # The smoke command's scenes, drawn in each mode.
  ${PROJECT_SOURCE_DIR}/Tools/GLSmoke/GLSmokeScenes.cpp
)
