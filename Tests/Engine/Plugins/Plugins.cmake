list(APPEND ENGINE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/NativePluginsTests.cpp ${CMAKE_CURRENT_LIST_DIR}/PluginInterfacesTests.cpp)
# Test plug-ins: the recording one twice (two libraries with their own records)
# and one without any engine entry point.
foreach(plugin RecordingPluginA RecordingPluginB)
  add_library(${plugin} SHARED ${CMAKE_CURRENT_LIST_DIR}/RecordingPlugin.cpp)
  target_include_directories(${plugin} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${plugin} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endforeach()
add_library(MinimalPlugin SHARED ${CMAKE_CURRENT_LIST_DIR}/MinimalPlugin.cpp)
set_target_properties(MinimalPlugin PROPERTIES CXX_VISIBILITY_PRESET hidden)
# A plug-in in C that sees the engine only through the public plug-in headers.
add_library(GraphicsEventsPlugin SHARED ${CMAKE_CURRENT_LIST_DIR}/GraphicsEventsPlugin.c)
target_include_directories(GraphicsEventsPlugin PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(GraphicsEventsPlugin PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF C_VISIBILITY_PRESET hidden)
target_compile_options(GraphicsEventsPlugin PRIVATE -Wall -Wextra -pedantic -Werror)
set(ENGINE_TEST_PLUGINS RecordingPluginA RecordingPluginB MinimalPlugin GraphicsEventsPlugin)
vezod_build_path(recording_plugin_a $<TARGET_FILE:RecordingPluginA>)
vezod_build_path(recording_plugin_b $<TARGET_FILE:RecordingPluginB>)
vezod_build_path(minimal_plugin $<TARGET_FILE:MinimalPlugin>)
vezod_build_path(graphics_events_plugin $<TARGET_FILE:GraphicsEventsPlugin>)
set(ENGINE_TEST_DEFINITIONS
  VEZOD_RECORDING_PLUGIN_A=${recording_plugin_a}
  VEZOD_RECORDING_PLUGIN_B=${recording_plugin_b}
  VEZOD_MINIMAL_PLUGIN=${minimal_plugin}
  VEZOD_GRAPHICS_EVENTS_PLUGIN=${graphics_events_plugin})
# The device layer's types clash with the object model's names that other
# player tests include.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/PluginInterfacesTests.cpp PROPERTIES VEZOD_COMPILE_ALONE ON)
