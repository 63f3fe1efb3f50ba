# The lightmap settings and the realtime-GI scene mapping.
list(APPEND LIGHTING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LightingTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnlightenSceneMappingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightmapSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightmapSceneTests.cpp
)
