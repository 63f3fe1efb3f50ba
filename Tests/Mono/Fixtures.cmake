# The folders the tests run against, laid out in the build folder:
#   Data/Managed               the engine assembly, Assembly-CSharp.dll (the test
#                              scripts), Second.dll and a corrupt Corrupt.dll
#   DataMinimalEngine/Managed  an engine assembly that lacks nearly everything
#   DataNoEngine/Managed       script assemblies without the engine assembly
#   Bundle/Contents/Plugins    the test plug-in, reached only through the
#                              native-library fallback
set(MONO_TEST_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/Fixtures)
set(fixture_data ${MONO_TEST_FIXTURES}/Data/Managed)
set(scripts ${CMAKE_CURRENT_SOURCE_DIR}/Scripts)

add_custom_command(
  OUTPUT ${fixture_data}/VezodEngine.dll ${fixture_data}/VezodEngine.dll.mdb
  COMMAND ${CMAKE_COMMAND} -E make_directory ${fixture_data}
  COMMAND ${CMAKE_COMMAND} -E copy ${VEZOD_ENGINE_ASSEMBLY} ${VEZOD_ENGINE_ASSEMBLY}.mdb ${fixture_data}
  DEPENDS ${VEZOD_ENGINE_ASSEMBLY} VezodEngineManaged
  COMMENT "Copying the engine assembly into the Mono test data folder")
add_custom_target(MonoTestEngineAssembly DEPENDS ${fixture_data}/VezodEngine.dll)

# Source paths in the symbols start at "Assets", as the game's scripts' do.
vezod_add_managed_assembly(MonoTestScripts
  OUTPUT ${fixture_data}/Assembly-CSharp.dll
  SOURCES
    ${scripts}/Assets/Scripts/Lookup.cs
    ${scripts}/Assets/Scripts/Methods.cs
    ${scripts}/Assets/Scripts/Thrower.cs
    ${scripts}/Assets/Scripts/NativeCalls.cs
    ${scripts}/Assets/Scripts/Liveness.cs
    ${scripts}/Assets/Scripts/InitOnLoad.cs
    ${scripts}/Assets/Scripts/Components.cs
    ${scripts}/Assets/Scripts/Behaviours.cs
    ${scripts}/Assets/Scripts/Routines.cs
    ${scripts}/Assets/Scripts/ThreadStates.cs
    ${PROJECT_SOURCE_DIR}/Tests/Audio/Scripting/Scripts/AudioConfigurationProbe.cs
  REFERENCES ${VEZOD_ENGINE_ASSEMBLY}
  DEPENDS VezodEngineManaged
  PATHMAP ${scripts}/Assets=Assets)
vezod_add_managed_assembly(MonoTestSecondAssembly
  OUTPUT ${fixture_data}/Second.dll
  SOURCES ${scripts}/Second/Second.cs)
file(MAKE_DIRECTORY ${fixture_data})
file(WRITE ${fixture_data}/Corrupt.dll "MZ this is not an assembly")

vezod_add_managed_assembly(MonoTestMinimalEngine
  OUTPUT ${MONO_TEST_FIXTURES}/DataMinimalEngine/Managed/VezodEngine.dll
  SOURCES ${scripts}/MinimalEngine/VezodEngine.cs)
vezod_add_managed_assembly(MonoTestNoEngine
  OUTPUT ${MONO_TEST_FIXTURES}/DataNoEngine/Managed/Second.dll
  SOURCES ${scripts}/Second/Second.cs)

add_library(VezodTestPlugin SHARED ${CMAKE_CURRENT_SOURCE_DIR}/Plugin/VezodTestPlugin.cpp)
set_target_properties(VezodTestPlugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${MONO_TEST_FIXTURES}/Bundle/Contents/Plugins)

add_custom_target(MonoTestFixtures DEPENDS MonoTestEngineAssembly)
add_dependencies(MonoTestFixtures MonoTestScripts MonoTestSecondAssembly MonoTestMinimalEngine MonoTestNoEngine VezodTestPlugin)
