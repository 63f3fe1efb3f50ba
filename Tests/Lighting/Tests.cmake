# The lightmap settings and the realtime-GI scene mapping; the render settings.
list(APPEND LIGHTING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LightingTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnlightenSceneMappingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightmapSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightmapSceneTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderSettingsTests.cpp
)
# Light probes: the asset, the interpolation, the groups and utilities.
list(APPEND LIGHTING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LightProbesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightProbeInterpolationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightProbeGroupTests.cpp
)
# The light component, its shader state and the light registry.
list(APPEND LIGHTING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LightTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightShaderStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightTransferTests.cpp
)
# A camera's light culling and each object's light choice.
list(APPEND LIGHTING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LightCullingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ForwardLightsTests.cpp
)
