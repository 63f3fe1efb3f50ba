# GPU program parameters, their patch records, and program creation.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxPatchInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramCreation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramParameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubProgramAccess.cpp
)
