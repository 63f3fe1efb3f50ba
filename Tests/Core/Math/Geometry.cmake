list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimationCurveTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GradientTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SphericalHarmonicsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TangentSpaceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureAtlasTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TriTriIntersectTests.cpp
)
