# The dump tool over the hand-written fixtures, against their expected dumps:
# the parse trees for both GL renderers, a shader with every non-fatal message,
# a syntax error, the token stream, and a compiled program blob (written by
# Fixtures/make-program-blob.py).
set(RIZUZEV_FIXTURES ${CMAKE_CURRENT_LIST_DIR}/Fixtures)
set(RIZUZEV_DUMP_TESTS)
function(rizuzev_dump_test name expected)
  add_test(NAME Shading.RizuzevDump.${name}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vezod-rizuzev-dump> "-DARGUMENTS=${ARGN}" -DEXPECTED=${RIZUZEV_FIXTURES}/${expected}
            -DNAME=${name} -P ${CMAKE_CURRENT_LIST_DIR}/CompareDump.cmake)
  set_tests_properties(Shading.RizuzevDump.${name} PROPERTIES LABELS Shading TIMEOUT 60 ENVIRONMENT "${VEZOD_TEST_ENVIRONMENT}")
  set(RIZUZEV_DUMP_TESTS ${RIZUZEV_DUMP_TESTS} Shading.RizuzevDump.${name} PARENT_SCOPE)
endfunction()
rizuzev_dump_test(CompleteRenderer0 Complete.renderer0.txt ${RIZUZEV_FIXTURES}/Complete.shader --renderer 0)
rizuzev_dump_test(CompleteRenderer17 Complete.renderer17.txt ${RIZUZEV_FIXTURES}/Complete.shader --renderer 17)
rizuzev_dump_test(Messages Messages.txt ${RIZUZEV_FIXTURES}/Messages.shader)
rizuzev_dump_test(SyntaxError SyntaxError.txt ${RIZUZEV_FIXTURES}/SyntaxError.shader)
rizuzev_dump_test(Tokens Tokens.txt ${RIZUZEV_FIXTURES}/Tokens.shader --tokens)
rizuzev_dump_test(ProgramBlob Program.blob.txt --blob ${RIZUZEV_FIXTURES}/Program.blob)
vezod_sanitized_extras(SANITIZE address TARGETS vezod-rizuzev-dump TESTS ${RIZUZEV_DUMP_TESTS})
