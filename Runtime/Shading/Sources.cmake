# Property names, property sheets, texture environments, the pass context and the
# property lookups, material property blocks.
list(APPEND SHADING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FastPropertyName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPropertyBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPassContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPropertyLookups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TexEnv.cpp
)
