list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AABB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloatExceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloatToHalf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrustumGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectBounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Intersection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix3x3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix4x4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PerlinNoise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectedArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quaternion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sphere.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vector2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vector3.cpp
)
