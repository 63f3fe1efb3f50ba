list(APPEND MONO_SOURCES
  # Per-class method caches, script behaviours, coroutines and invokes
  ${CMAKE_CURRENT_LIST_DIR}/MonoScriptCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoBehaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoBehaviourInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Coroutine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptFieldTransfer.cpp
)
