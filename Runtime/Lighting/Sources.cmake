# The lightmap settings and the realtime-GI scene mapping; the render settings.
list(APPEND LIGHTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EnlightenSceneMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightmapSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightmapObjectServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderSettings.cpp
)
# Light probes: the asset and its data, the interpolation, the probe groups.
list(APPEND LIGHTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LightProbeData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightProbeUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightProbes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightProbeGroup.cpp
)
# The light component, its shader-state writes and the light registry.
list(APPEND LIGHTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Light.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightShaderState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightManager.cpp
)
# A camera's light culling and the light choice of each object it draws.
list(APPEND LIGHTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LightCulling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ForwardLights.cpp
)
