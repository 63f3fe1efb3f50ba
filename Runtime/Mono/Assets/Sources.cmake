list(APPEND MONO_SOURCES
  # Text assets and script assets
  ${CMAKE_CURRENT_LIST_DIR}/TextAsset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoScript.cpp
)
