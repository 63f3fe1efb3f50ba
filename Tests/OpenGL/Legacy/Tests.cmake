list(APPEND OPENGL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceGLDrawTests.cpp
)
list(APPEND OPENGL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsCapsGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDebugGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceGLStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLBuffersGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderSurfaceGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlslGpuProgramGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureUploadsGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlslTexturedDrawGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareDecodersGLTests.cpp
)
