# Property names, keywords, property sheets, material property blocks, the pass
# context with the global properties and the property lookups the device uses.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommonPropertyNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FastPropertyName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPropertyBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderKeywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPassContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPropertyLookups.cpp
)
