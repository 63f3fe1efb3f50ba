list(APPEND SERIALIZATION_SOURCES
  # Opening bundles, the bundle registry, loading assets from bundles, cached bundle downloads
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleCreateRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleLoading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncCachedVezodWebStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WWWCached.cpp
)
# Its file-scope helpers match the bundle registry's in a batch: it compiles on its own.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/AssetBundleUtility.cpp PROPERTIES VEZOD_COMPILE_ALONE TRUE)
