# The texture bindings in the real player: a game's start-up script encodes a
# texture and loads the file again; the file is checked with libpng and pngcheck.
list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TexturePlayerTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Platform/Player/PlayerProcessSupport.cpp
)
