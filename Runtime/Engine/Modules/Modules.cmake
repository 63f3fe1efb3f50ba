# The module interfaces (the desktop shell's among them), and what the player asks of
# the graphics subsystems with the batch-mode graphics that draw nothing until a
# device layer installs its own.
list(APPEND ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModuleInterfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerGraphicsServices.cpp
)
