# The runtime platform and system language tables, the processor's features,
# the hardware report's form and the engine version.
list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RuntimePlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CPUInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineVersion.cpp
)
# The version text start-up prints: the release and twelve hex digits of the
# source revision, read when the build is configured.
set(VEZOD_ENGINE_RELEASE "0.1.0")
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} rev-parse --short=12 HEAD
                OUTPUT_VARIABLE VEZOD_SOURCE_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT VEZOD_SOURCE_REVISION MATCHES "^[0-9a-f]+$")
  set(VEZOD_SOURCE_REVISION "000000000000")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/EngineVersion.cpp PROPERTIES
  VEZOD_COMPILE_ALONE ON
  COMPILE_DEFINITIONS "VEZOD_ENGINE_RELEASE=\"${VEZOD_ENGINE_RELEASE}\";VEZOD_SOURCE_REVISION=\"${VEZOD_SOURCE_REVISION}\"")
