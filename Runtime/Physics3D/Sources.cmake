# The module, the kit's adapters, the manager with its fixed step and filter
# shader, the collider base and the rigid body.
list(APPEND PHYSICS3D_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Collider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysXAdapters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsFixedStep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rigidbody.cpp
)
