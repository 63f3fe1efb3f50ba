# The navigation kit: memory hooks and geometry, the tile format, the tiled mesh
# with its border links and off-mesh connections, the node pool, the path search
# and the spatial queries; the path corridor, the path queue and path records;
# the local boundary and the proximity grid. It stands alone (the readers'
# fuzzers build it on a few runtime sources).
list(APPEND AI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DetourAlloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourLocalBoundary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourNavMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourNavMeshLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourOffMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourPathCorridor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourPathSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourSpatialQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourTileFormat.cpp
)
# Local avoidance and the crowd with its frame update: they take the obstacle
# shapes, the height query and the job queue of the engine besides the kit.
set(AI_CROWD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DetourCrowd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourCrowdUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourObstacleAvoidance.cpp
)
# The search and query loops run per agent and frame: -O2 halves the path
# search's time against the default -O1 (10,000 searches on 64 tiles). The
# crowd's stages, avoidance sampling and the corridor run per agent and frame
# as well.
set(AI_HOT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DetourCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourCrowdUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourLocalBoundary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourObstacleAvoidance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourPathCorridor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourNavMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourPathSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetourSpatialQueries.cpp
)
set_source_files_properties(${AI_HOT_SOURCES} PROPERTIES COMPILE_OPTIONS -O2)
