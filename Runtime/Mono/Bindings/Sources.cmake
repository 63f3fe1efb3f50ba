# Holders, shared checks and the raiser of stub rows: a library of their
# own, which the bindings and the modules whose natives compile beside them use.
set(BINDING_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BindingTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BindingHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingArrayHelpers.cpp
)
