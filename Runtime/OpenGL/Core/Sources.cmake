# The GL core / ES device's layer to GL: enumeration and format translation,
# the entry points with the state cache and object wrappers, capability
# detection and the debugging aids. It loads its entry points itself through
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
)
