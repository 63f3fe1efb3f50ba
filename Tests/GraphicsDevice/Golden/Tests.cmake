# The table printer's output against the golden files beside this list.
foreach(mode tables shapes chunks)
  add_test(NAME GfxDeviceText.${mode}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vezod-gfx-text> -DMODE=${mode}
            -DGOLDEN=${CMAKE_CURRENT_LIST_DIR}/${mode}.txt -P ${CMAKE_CURRENT_LIST_DIR}/CompareGolden.cmake)
  set_tests_properties(GfxDeviceText.${mode} PROPERTIES LABELS GraphicsDevice ENVIRONMENT "${VEZOD_TEST_ENVIRONMENT}")
endforeach()
vezod_sanitized_extras(SANITIZE address thread TARGETS vezod-gfx-text TESTS GfxDeviceText.tables GfxDeviceText.shapes GfxDeviceText.chunks)
