list(APPEND SERIALIZATION_SOURCES
  # The preload manager and its loading thread, with what it asks of the
  # subsystems above serialization
  ${CMAKE_CURRENT_LIST_DIR}/PreloadManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadingServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadData.cpp
  # Scene, resource and unload operations
  ${CMAKE_CURRENT_LIST_DIR}/LoadOperation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadSceneOperation.cpp
  # The Resources folder catalogue
  ${CMAKE_CURRENT_LIST_DIR}/ResourceManager.cpp
)
