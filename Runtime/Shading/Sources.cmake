# Tags, the texture combiner descriptors, material pass caches, compute buffers and compute
# shaders (property names, keywords, sheets, blocks and the pass context are the
# device layer's, in Runtime/GraphicsDevice/Properties).
list(APPEND SHADING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComputeBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeShader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormerShaderNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramVariants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntShader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPassCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderTags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderVariantSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureCombiner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalShaderProperties.cpp
)
