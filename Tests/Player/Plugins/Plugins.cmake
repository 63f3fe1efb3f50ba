list(APPEND PLAYER_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/NativePluginsTests.cpp)
# Test plug-ins: the recording one twice (two libraries with their own records)
# and one without any engine entry point.
foreach(plugin RecordingPluginA RecordingPluginB)
  add_library(${plugin} SHARED ${CMAKE_CURRENT_LIST_DIR}/RecordingPlugin.cpp)
  target_include_directories(${plugin} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${plugin} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endforeach()
add_library(MinimalPlugin SHARED ${CMAKE_CURRENT_LIST_DIR}/MinimalPlugin.cpp)
set_target_properties(MinimalPlugin PROPERTIES CXX_VISIBILITY_PRESET hidden)
set(PLAYER_TEST_PLUGINS RecordingPluginA RecordingPluginB MinimalPlugin)
set(PLAYER_TEST_DEFINITIONS
  VEZOD_RECORDING_PLUGIN_A="$<TARGET_FILE:RecordingPluginA>"
  VEZOD_RECORDING_PLUGIN_B="$<TARGET_FILE:RecordingPluginB>"
  VEZOD_MINIMAL_PLUGIN="$<TARGET_FILE:MinimalPlugin>")
