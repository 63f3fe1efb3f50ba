# Batched compilation: the C++ files of a target compile a few at a time, each
# batch a generated file that includes them in the order the target lists them.
# Parsing the shared headers is most of a file's compile time, and CI builds
# everything three times (normal, AddressSanitizer, ThreadSanitizer), so this
# more than halves the build.
#
# Names at file scope (anonymous namespaces and statics included) must be unique
# across the files of a target. A file stays out of the batches when it has
# compile definitions, options, flags or include folders of its own, or when it
# sets the source property VEZOD_COMPILE_ALONE (for instance a file whose system
# headers clash with another's). Set such properties in every build, so that
# the batches, and the compiler cache, are the same in the normal and the
# sanitizer builds.

# vezod_compile_in_batches(<target> <size>): batches the target's C++ files once
# the whole project is configured (sources may still be added after this call).
function(vezod_compile_in_batches target size)
  # The arguments of a deferred call are read when it runs: pass them as text.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _vezod_make_batches [[${target}]] [[${size}]])")
endfunction()

function(_vezod_make_batches target size)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(kept)
  set(batched)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND kept "${source}")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    set(alone FALSE)
    foreach(property VEZOD_COMPILE_ALONE COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      list(APPEND kept "${source}")
    else()
      list(APPEND batched "${path}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(index 0)
  set(content "")
  set(in_batch 0)
  set(batch_files)
  set(members)
  # Files of the source tree are included by their path below its root (found
  # through the root's include folder), so that checkouts in other places
  # (worktrees, CI's clone) generate the same batches and share the compiler
  # cache, and __FILE__ names them as the source tree does (see the macro
  # prefix maps in VezodFlags.cmake).
  set(root_included FALSE)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    if(relative MATCHES "^\\.\\./")
      set(relative "${path}")
    else()
      set(root_included TRUE)
    endif()
    string(APPEND content "#include \"${relative}\"\n")
    list(APPEND members "${path}")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL size)
      _vezod_write_batch("${binary_dir}/${target}.batches/batch_${index}.cpp")
      math(EXPR index "${index} + 1")
      set(content "")
      set(members)
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    _vezod_write_batch("${binary_dir}/${target}.batches/batch_${index}.cpp")
  endif()
  set_property(GLOBAL PROPERTY VEZOD_BATCHES_OF_${target} ${batch_files})
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
  if(root_included)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# Writes one batch (content and members of the caller) and keeps its members,
# so that a build of the same sources with other flags (the engine fuzzers')
# can compile the batch in their place.
macro(_vezod_write_batch file)
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
  list(APPEND batch_files "${file}")
  set_property(GLOBAL PROPERTY VEZOD_BATCH_MEMBERS_${file} ${members})
endmacro()

# vezod_batched_sources(<out> <targets> <sources...>): the sources, where every
# member of one of the targets' batches is among them replaced by that batch.
function(vezod_batched_sources out targets)
  set(sources)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    list(APPEND sources "${path}")
  endforeach()
  foreach(target IN LISTS targets)
    get_property(batches GLOBAL PROPERTY VEZOD_BATCHES_OF_${target})
    foreach(batch IN LISTS batches)
      get_property(members GLOBAL PROPERTY VEZOD_BATCH_MEMBERS_${batch})
      set(all TRUE)
      foreach(member IN LISTS members)
        if(NOT member IN_LIST sources)
          set(all FALSE)
          break()
        endif()
      endforeach()
      if(all AND members)
        list(REMOVE_ITEM sources ${members})
        list(APPEND sources "${batch}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
