# The lightmap settings and the realtime-GI scene mapping.
list(APPEND LIGHTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EnlightenSceneMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightmapSettings.cpp
)
