# The GL core / ES device's layer to GL: enumeration and format translation,
# the entry points with the state cache and object wrappers, capability
# detection and the debugging aids; and the device itself: contexts, constant
# buffers and render state, render surfaces and texture uploads,
# framebuffers, the buffer pool and vertex declarations. It loads its entry points itself through
# the context layer (no GLEW); GL and SDL headers stay in its .cpp files and
# its own headers name only our GL types and constants.
list(APPEND OPENGL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TranslateGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormatUtilsGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceStateGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxContextGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiGLESLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiGLESObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiGLESTextures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiGLESBuffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapsGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConstantBuffersGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlitFramebufferGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderSurfaceGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FramebufferGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuffersGLES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceGLES.cpp
)
