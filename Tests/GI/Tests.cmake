# The sorted hash sets, the data stream and files, the data store, the kit's
# value conversions, its solver and the worker threads.
list(APPEND GI_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GITestScenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SortedHashArrayTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodGeoStreamTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GIDataFilesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadiosityDataManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnlightenConversionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnlightenSolverTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GIInputsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GIPrecomputeTests.cpp
  ${PROJECT_SOURCE_DIR}/Tools/GIPrecompute/GIPrecompute.cpp
)
# The inputs' tests name the engine's texture formats, which the kit's
# namespace (opened by the solver's tests) would hide in a batch.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/GIInputsTests.cpp PROPERTIES VEZOD_COMPILE_ALONE ON)
