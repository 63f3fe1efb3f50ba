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
