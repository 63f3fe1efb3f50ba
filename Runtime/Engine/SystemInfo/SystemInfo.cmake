# The runtime platform and system language tables, the processor's features
# and the hardware report's form.
list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RuntimePlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CPUInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareReport.cpp
)
