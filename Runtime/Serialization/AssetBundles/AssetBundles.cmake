list(APPEND SERIALIZATION_SOURCES
  # The asset bundle object (the bundle's table of contents) and the manifest of a bundle build
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManifest.cpp
)
