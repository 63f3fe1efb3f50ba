# The legacy desktop GL device: capabilities and workarounds, diagnostics,
# buffers and vertex input, render surfaces, the device itself, GLSL programs,
# texture uploads, read-back and sparse textures.
list(APPEND OPENGL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsCapsGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDebugGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLBuffersGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderSurfaceGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureIdMapGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellServicesGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlslGpuProgramGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureUploadsGL.cpp
)
