# The module, the kit's adapters, the manager with its fixed step, filter
# shader and reports, the colliders, the material, the rigid body with its
# motion, the constant force, the wheel
# collider with the vehicle registry, the cloth with its frame step, and the
# natives of the module's internal calls.
list(APPEND PHYSICS3D_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CharacterController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cloth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Collider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConstantForce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Joint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JointKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshCooking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysXAdapters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysXRaycast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicMaterial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsFixedStep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsReports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrimitiveColliders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rigidbody.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RigidbodyMotion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/CharacterControllerBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vehicles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WheelCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/PhysicsBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/JointBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/QueryBindings.cpp
)
