# Video textures and movies: the video texture base, the Ogg Theora/Vorbis
# movie decoder and the movie texture. They live in the audio module's library:
# movie clips and movies point at each other, and the module registers them.
list(APPEND AUDIO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BaseVideoTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoviePlayback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovieTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebCamTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoBindings.cpp
)
