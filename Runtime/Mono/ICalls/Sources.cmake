list(APPEND MONO_SOURCES
  # Internal-call registration and the helpers bindings share
  ${CMAKE_CURRENT_LIST_DIR}/InternalCallRegistration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedObjectHelpers.cpp
)
