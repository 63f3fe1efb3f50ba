# The sorted hash sets, the data stream, the data files and the data store.
list(APPEND GI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/VezodGeoStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/GIDataReaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/GIDataFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/RadiosityDataManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/GIDataWriter.cpp
)
# The solver's update manager and its worker threads.
list(APPEND GI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/HLRTThreadGroup.cpp
)
# The texture bridge, the atlases, the runtime manager and its synchronisation.
list(APPEND GI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/VezodGPUTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/EnlightenRuntimeManager.cpp
)
# The solver's inputs: scene object lookups, the input digests, albedo and
# emission through the meta passes, lights and the environment; and the debug
# overlay.
list(APPEND GI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/EnlightenSceneObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/GIInputHashes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/AlbedoInputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/LightInputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/EnvironmentInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enlighten/OverlayManager.cpp
)
