# Property names, tags, keywords, property sheets, texture environments, the pass
# context and the property lookups, material property blocks, compute buffers and
# compute shaders.
list(APPEND SHADING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommonPropertyNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeShader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FastPropertyName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormerShaderNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramVariants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntShader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPassCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPropertyBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPropertyAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderKeywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPassContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPropertyLookups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderTags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderVariantSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TexEnv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalShaderProperties.cpp
)
