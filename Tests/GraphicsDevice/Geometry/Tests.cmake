list(APPEND GRAPHICSDEVICE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VertexWeldingTests.cpp
)
if(TARGET vezod-weld)
  add_test(NAME VertexWeld.WeldPositionFiles
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/weld-tool.sh $<TARGET_FILE:vezod-weld> ${CMAKE_CURRENT_BINARY_DIR}/weld-tool)
  set_tests_properties(VertexWeld.WeldPositionFiles PROPERTIES LABELS GraphicsDevice ENVIRONMENT "${VEZOD_TEST_ENVIRONMENT}" TIMEOUT 120)
  vezod_sanitized_extras(SANITIZE address TARGETS vezod-weld TESTS VertexWeld.WeldPositionFiles)
endif()
