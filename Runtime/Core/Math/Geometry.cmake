list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimationCurve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SphericalHarmonics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TangentSpace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureAtlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TriTriIntersect.cpp
)
