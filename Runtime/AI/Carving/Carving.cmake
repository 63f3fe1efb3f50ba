# Carving: the editable polygon mesh with its vertex welder, the working
# detail mesh with its trees and clips, the tile carve and the scheduler that
# runs it on jobs.
set(AI_CARVING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CarveNavMeshTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetailMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NavMeshCarving.cpp
)
# Carving runs per tile on the jobs; its clip and merge loops are hot.
set_source_files_properties(${AI_CARVING_SOURCES} PROPERTIES COMPILE_OPTIONS -O2)
