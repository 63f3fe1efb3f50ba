# Managed assemblies compiled with mcs (the system Mono's C# compiler, C# 7.2).
find_program(VEZOD_MCS mcs REQUIRED)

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
    COMMAND ${VEZOD_MCS} ${flags} -out:${ARG_OUTPUT} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${ARG_REFERENCES} ${ARG_DEPENDS}
    COMMENT "Compiling managed assembly ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
