# The triangle striper and the pieces it rests on (the edge adjacency database,
# the radix sorter and the growable block array), and the conversions between
# triangle lists and strips over it.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Adjacencies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadixSorter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Striper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TriStripUtility.cpp
)
