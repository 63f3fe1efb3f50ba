list(APPEND MONO_TEST_SOURCES
  # The runtime started once per process, the test scripts and test classes
  ${CMAKE_CURRENT_LIST_DIR}/MonoTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonoTestClasses.cpp
  # Start and stop, crash signals, native libraries, platform code
  ${CMAKE_CURRENT_LIST_DIR}/MonoRuntimeTests.cpp
  # The scripting backend, exceptions and invocation
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingBackendTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingExceptionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingInvocationTests.cpp
  # The script manager, common classes, initialise-on-load methods and helpers
  ${CMAKE_CURRENT_LIST_DIR}/MonoManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommonScriptingClassesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InitializeOnLoadTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedObjectHelpersTests.cpp
  # Per-class script caches
  ${CMAKE_CURRENT_LIST_DIR}/MonoScriptCacheTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptAssetTests.cpp
  # Coroutines, messages and component lists on a driven clock
  ${CMAKE_CURRENT_LIST_DIR}/CoroutineTests.cpp
  # Thread states towards the collector
  ${CMAKE_CURRENT_LIST_DIR}/ThreadStateTests.cpp
  # The audio script buffers' arrays and domain-reload protocol (they need the runtime)
  ${PROJECT_SOURCE_DIR}/Tests/Audio/Scripting/AudioScriptBufferTests.cpp
)
