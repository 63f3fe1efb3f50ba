list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AABBTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloatExceptionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloatToHalfTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrustumGeometryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectBoundsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntersectionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix3x3Tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix4x4Tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PerlinNoiseTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectedAreaTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuaternionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vector3Tests.cpp
)
