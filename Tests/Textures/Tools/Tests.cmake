# The data-folder builder's textures, written by its writer and read by the player.
list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextureWriterTests.cpp
)
# vezod-crunch-pack run as a command, its output unpacked by the texture code.
list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CrunchPackTests.cpp
)
