# Bundle assets loaded by managed type against the real scripting host: a binary of
# its own, since the managed runtime starts once per process and stays. The test
# scripts are compiled by mcs into the data folder the tests run against, beside the
# engine assembly.
set(player_bundles_data ${CMAKE_CURRENT_BINARY_DIR}/BundlesData)
add_custom_command(
  OUTPUT ${player_bundles_data}/Managed/VezodEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${player_bundles_data}/Managed
  COMMAND ${CMAKE_COMMAND} -E copy ${VEZOD_ENGINE_ASSEMBLY} ${VEZOD_ENGINE_ASSEMBLY}.mdb ${player_bundles_data}/Managed
  DEPENDS ${VEZOD_ENGINE_ASSEMBLY} VezodEngineManaged
  COMMENT "Copying the engine assembly into the bundle-type test data folder")
add_custom_target(PlayerBundlesTestEngineAssembly DEPENDS ${player_bundles_data}/Managed/VezodEngine.dll)
vezod_add_managed_assembly(PlayerBundlesTestScripts
  OUTPUT ${player_bundles_data}/Managed/Assembly-CSharp.dll
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Scripts/Armoury.cs
  REFERENCES ${VEZOD_ENGINE_ASSEMBLY}
  DEPENDS VezodEngineManaged)

# Sanitizers: address (bundles are read from stored data); not thread (the whole engine).
vezod_add_test_binary(PlayerBundlesTests LABEL PlayerBundles SANITIZE address SOURCES ${CMAKE_CURRENT_LIST_DIR}/BundleTypeTests.cpp)
target_link_libraries(PlayerBundlesTests PRIVATE VezodDataFolderBuilder VezodScriptingTestSupport VezodScriptingTestRuntime)
vezod_build_path(player_bundles_test_data ${player_bundles_data})
vezod_build_path(build_data_tool $<TARGET_FILE:vezod-build-data>)
target_compile_definitions(PlayerBundlesTests PRIVATE VEZOD_PLAYER_BUNDLES_TEST_DATA=${player_bundles_test_data}
  VEZOD_BUILD_DATA_TOOL=${build_data_tool})
add_dependencies(PlayerBundlesTests PlayerBundlesTestEngineAssembly PlayerBundlesTestScripts vezod-build-data)
