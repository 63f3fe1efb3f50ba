list(APPEND SCRIPT_SERIALIZATION_SOURCES
  # The command model, the per-class cache and the entry of every transfer kind
  ${CMAKE_CURRENT_LIST_DIR}/TransferScriptingObject.cpp
  # Field selection and the queue builder
  ${CMAKE_CURRENT_LIST_DIR}/SerializationCommandQueueBuilder.cpp
  # Managed memory, references, collections
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingFieldAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinearCollectionField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoPPtr.cpp
  # The command functions, one file per transfer kind
  ${CMAKE_CURRENT_LIST_DIR}/ScriptCommandsStreamedRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptCommandsStreamedWrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptCommandsOtherKinds.cpp
  # The life of the managed curve's and gradient's native values
  ${CMAKE_CURRENT_LIST_DIR}/NativeValueClassBindings.cpp
  # The scripting host's script-field seam, installed at start-up
  ${CMAKE_CURRENT_LIST_DIR}/ScriptFieldTransferAdapter.cpp
)
