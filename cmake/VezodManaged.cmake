# Managed assemblies compiled with mcs (the system Mono's C# compiler, C# 7.2).
find_program(VEZOD_MCS mcs REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Every compile goes through Tools/managed-cache.py, which keeps the outputs of
# each compile in the user's cache folder (VEZOD_MANAGED_CACHE_DIR,
# VEZOD_MANAGED_CACHE=0 to turn it off), so the other build folders and the next
# run take them instead of starting mono again. Its key needs the compiler's
# identity: the wrapper script names the mcs.exe the runtime runs, and the
# version is asked once here (the files' contents are hashed at each compile,
# so an upgraded compiler misses without a new configure).
set(VEZOD_MCS_EXE "")
file(READ ${VEZOD_MCS} _vezod_mcs_head LIMIT 4096 HEX)
if(NOT _vezod_mcs_head MATCHES "^7f454c46") # not an ELF binary: a wrapper script
  file(STRINGS ${VEZOD_MCS} _vezod_mcs_lines REGEX "mcs\\.exe")
  if(_vezod_mcs_lines MATCHES "([^ \t\"']*mcs\\.exe)")
    set(VEZOD_MCS_EXE ${CMAKE_MATCH_1})
  endif()
endif()
execute_process(COMMAND ${VEZOD_MCS} --version OUTPUT_VARIABLE VEZOD_MCS_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(VEZOD_MANAGED_CACHE_SCRIPT ${PROJECT_SOURCE_DIR}/Tools/managed-cache.py)

# vezod_add_managed_assembly(<target> OUTPUT <path.dll> SOURCES <files...>
#                            [REFERENCES <dlls...>] [DEPENDS <targets...>]
#                            [PATHMAP <folder=name>] [UNSAFE])
# Builds the assembly with its debug symbols (<path.dll>.mdb) beside it, so
# managed stack traces carry file and line. PATHMAP rewrites the source paths
# recorded in the symbols (for example <folder>/Assets=Assets).
function(vezod_add_managed_assembly target)
  cmake_parse_arguments(ARG "UNSAFE" "OUTPUT;PATHMAP" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  get_filename_component(output_folder "${ARG_OUTPUT}" DIRECTORY)
  set(flags -nologo -target:library -debug -noconfig -r:System.dll -r:System.Core.dll)
  if(ARG_UNSAFE)
    list(APPEND flags -unsafe)
  endif()
  if(ARG_PATHMAP)
    list(APPEND flags -pathmap:${ARG_PATHMAP})
  endif()
  foreach(reference IN LISTS ARG_REFERENCES)
    list(APPEND flags -r:${reference})
  endforeach()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT} ${ARG_OUTPUT}.mdb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_folder}
    COMMAND ${Python3_EXECUTABLE} -E -S ${VEZOD_MANAGED_CACHE_SCRIPT}
            --source-root ${PROJECT_SOURCE_DIR} --build-root ${PROJECT_BINARY_DIR}
            --compiler-file "${VEZOD_MCS_EXE}" --compiler-version "${VEZOD_MCS_VERSION}"
            --output ${ARG_OUTPUT} --output ${ARG_OUTPUT}.mdb
            -- ${VEZOD_MCS} ${flags} -out:${ARG_OUTPUT} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${ARG_REFERENCES} ${ARG_DEPENDS} ${VEZOD_MANAGED_CACHE_SCRIPT}
    COMMENT "Compiling managed assembly ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
