# The signature tables, one per exporter of the registration table (each
# exporter once: the crash-report exporter runs twice from one table).
set(VEZOD_BINDING_EXPORTERS
  ExportAssetBundleBindings
  ExportAudioBindings
  ExportAudioMixerBindings
  ExportAudioMixerSnapshotBindings
  ExportAudioMixerGroupBindings
  ExportMovieTextureBindings
  ExportVezodEngineWebCamTextureBindings
  ExportAssetBundleManifestBindings
  ExportBaseClassBindings
  ExportBillboardRendererBindings
  ExportColorUtilityBindings
  ExportCrashReporterBindings
  ExportCullingGroupBindings
  ExportCursorBindings
  ExportDirectorPlayerBindings
  ExportDynamicsBindings
  ExportDynamicGIBindings
  ExportFlareLayerBindings
  ExportGIDebugVisualisationBindings
  ExportGUIElementBindings
  ExportEventBindings
  ExportGUIBindings
  ExportGUILayoutUtilityBindings
  ExportGUISkinBindings
  ExportGUIStyleBindings
  ExportGUIUtilityBindings
  ExportGameCenterServicesBindings
  ExportGizmoBindings
  ExportGradientBindings
  ExportGraphicsBindings
  ExportLODBindings
  ExportLayerMaskBindings
  ExportLightProbeBindings
  ExportMathBindings
  ExportNetworkingBindings
  ExportParticleSystemBindings
  ExportParticlesLegacyBindings
  ExportPlayableBindings
  ExportPhysics2DBindings
  ExportPlayerPrefsBindings
  ExportRectTransformBindings
  ExportReflectionProbeBindings
  ExportRenderingCommandBufferBindings
  ExportResourcesBindings
  ExportRuntimeUndoBindings
  ExportScriptAssetsBindings
  ExportShaderBindings
  ExportSortingLayerBindings
  ExportSphericalHarmonicsL2Bindings
  ExportSpritesBindings
  ExportSubstanceUtilityBindings
  ExportTerrainPhysicsBindings
  ExportTerrainsBindings
  ExportTerrainDataBindings
  ExportTextureBindings
  ExportTextRenderingBindings
  ExportCanvasGroupBindings
  ExportCanvasRendererBindings
  ExportUICanvasBindings
  ExportRectTransformUtilBindings
  ExportUtilsBindings
  # The web request module's three exporters.
  ExportUploadHandlerBindings
  ExportDownloadHandlerBindings
  ExportWebRequestBindings
  # The transport module's exporter.
  ExportVNETworkingBindings
  ExportVezodAdsInternalBindings
  ExportCloudServiceHandlerBindings
  ExportVezodEngineApplicationBindings
  ExportVezodEngineAsyncOperationBindings
  ExportVezodEngineBehaviourBindings
  ExportVezodEngineCameraBindings
  ExportVezodEngineComponentBindings
  ExportVezodEngineComputeShaderBindings
  ExportVezodEngineDebugBindings
  ExportVezodEngineDisplayBindings
  ExportVezodEngineGameObjectBindings
  ExportVezodEngineInputBindings
  ExportVezodEngineLightBindings
  ExportVezodEngineMonoBehaviourBindings
  ExportVezodEngineObjectBindings
  ExportVezodEngineRandomBindings
  ExportVezodEngineTimeBindings
  ExportVezodEngineTransformBindings
  ExportWindZoneBindings
  # The VR module's exporter.
  ExportVRBindings
  # The ads and analytics settings' exporters.
  ExportVezodAdsBindings
  ExportVezodAnalyticsManagerBindings
  # The navigation module's five exporters.
  ExportNavMeshBindings
  ExportNavMeshPathBindings
  ExportNavMeshAgentBindings
  ExportNavMeshObstacleBindings
  ExportOffMeshLinkBindings
  # The animation module's exporters, in its order.
  ExportRuntimeAnimatorControllerBindings
  ExportAnimatorBindings
  ExportAnimatorUtilityBindings
  ExportAnimatorControllerParameterBindings
  ExportAnimationsBindings
  ExportAvatarBuilderBindings
  ExportAvatarBindings
  ExportAnimatorOverrideControllerBindings
  ExportAnimationPlayableBindings
  ExportAnimationMixerPlayableBindings
  ExportAnimationClipPlayableBindings
  ExportAnimatorControllerPlayableBindings
)

# What the generator makes of the tables, asked at configure time so every
# folder knows its own outputs before its target is defined: one prototype
# header per exporter in the folder that owns its natives, and the tables of
# the exporters compiled into a module's library. A table or generator edit
# configures again, since a directive may move an exporter.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VEZOD_BINDINGS_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/../Generator/generate_bindings.py)
cmake_path(NORMAL_PATH VEZOD_BINDINGS_GENERATOR)
set(VEZOD_BINDINGS_TABLES ${CMAKE_CURRENT_LIST_DIR}/Classes.tsv)
foreach(exporter IN LISTS VEZOD_BINDING_EXPORTERS)
  list(APPEND VEZOD_BINDINGS_TABLES ${CMAKE_CURRENT_LIST_DIR}/${exporter}.tsv)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VEZOD_BINDINGS_GENERATOR} ${VEZOD_BINDINGS_TABLES})
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${VEZOD_BINDINGS_GENERATOR} --tables ${CMAKE_CURRENT_LIST_DIR}
          --output-root ${CMAKE_BINARY_DIR} --list-outputs
  OUTPUT_VARIABLE binding_outputs
  ERROR_VARIABLE binding_errors
  RESULT_VARIABLE binding_result)
if(NOT binding_result EQUAL 0)
  message(FATAL_ERROR "The binding tables do not generate:\n${binding_errors}")
endif()
set(VEZOD_BINDINGS_HEADERS)
set(VEZOD_BINDINGS_NATIVE_TARGETS)
string(REPLACE "\n" ";" binding_outputs "${binding_outputs}")
foreach(line IN LISTS binding_outputs)
  if(line MATCHES "^header (.+)$")
    list(APPEND VEZOD_BINDINGS_HEADERS ${CMAKE_MATCH_1})
  elseif(line MATCHES "^native ([^ ]+) (.+)$")
    list(APPEND VEZOD_BINDINGS_NATIVE_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    list(APPEND VEZOD_BINDINGS_NATIVE_TARGETS ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES VEZOD_BINDINGS_NATIVE_TARGETS)

# Compiles the generated tables of the exporters that name <target> as their
# library into it, and lets its binding files include their exporters'
# generated headers (Runtime/<Folder>/Generated/<Exporter>.h of the build).
function(vezod_binding_natives target)
  set(natives ${VEZOD_BINDINGS_NATIVE_${target}})
  if(natives)
    # Tables and one-line stubs: they compile alone, so the batches never wait
    # for the generator.
    set_source_files_properties(${natives} TARGET_DIRECTORY ${target}
      PROPERTIES GENERATED TRUE VEZOD_COMPILE_ALONE TRUE)
    target_sources(${target} PRIVATE ${natives})
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR})
  add_dependencies(${target} BindingsGenerated)
endfunction()
