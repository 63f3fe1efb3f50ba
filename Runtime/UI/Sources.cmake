# The instruction and batch types with the depth sort, the batch preparation
# and the geometry writer (plain data, also built into the fuzzer), the job
# chain, the manager, the module and the three components.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UIInstructions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIDepthSort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIBatching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIGeometryJobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasGroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasBatchUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasDrawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/UIBindings.cpp)
