# The render settings.
list(APPEND LIGHTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RenderSettings.cpp
)
