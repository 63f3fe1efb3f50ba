list(APPEND SCRIPT_SERIALIZATION_TEST_SOURCES
  # The runtime started once, the test scripts, blobs from an encoder of the tests' own
  ${CMAKE_CURRENT_LIST_DIR}/ScriptSerializationTestSupport.cpp
  # The command model and its cache; field selection and queue building
  ${CMAKE_CURRENT_LIST_DIR}/CommandCacheTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldSelectionTests.cpp
  # Single values, nested objects and callbacks
  ${CMAKE_CURRENT_LIST_DIR}/SingleValueTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NestedObjectTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceTests.cpp
  # Arrays, lists, element staging and the native-order fast path
  ${CMAKE_CURRENT_LIST_DIR}/CollectionTests.cpp
  # Counts and sizes the data cannot hold
  ${CMAKE_CURRENT_LIST_DIR}/HostileDataTests.cpp
  # The streamed writer
  ${CMAKE_CURRENT_LIST_DIR}/WriterTests.cpp
  # Tolerant reading of data stored with another layout
  ${CMAKE_CURRENT_LIST_DIR}/TolerantReadTests.cpp
  # Type trees (with the three-way layout check) and reference remapping
  ${CMAKE_CURRENT_LIST_DIR}/TypeTreeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemapTests.cpp
  # GUI styles and offsets held by script fields, through every kind
  ${CMAKE_CURRENT_LIST_DIR}/StyleFieldTests.cpp
  # Script components through the engine's object paths: clones, trees, writers
  ${CMAKE_CURRENT_LIST_DIR}/BehaviourFieldTests.cpp
)
