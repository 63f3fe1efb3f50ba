list(APPEND BINDINGS_SOURCES
  # The natives of the built calls, one file per area
  ${CMAKE_CURRENT_LIST_DIR}/ObjectBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransformBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoBehaviourBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderTextureBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VolumeSparseTextureBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LODBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpriteBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubstanceBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineTrailBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderBufferCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeRandomPrefsBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugDisplayBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BaseClassBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WWWBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkViewBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MathBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtilsBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectTransformAssetBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourcesBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CursorBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalIlluminationBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameCenterBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReflectionProbeBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RendererBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderQualitySettingsBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenLightmapGeometryBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LegacyEffectBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandBufferBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindZoneBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkBindings.cpp
)

# Holders, shared checks and the raiser of stub rows: a library of their
# own, which the modules whose natives compile beside them use as well.
set(BINDING_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BindingTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BindingHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingArrayHelpers.cpp
)
