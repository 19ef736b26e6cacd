# zedi_unity_build(target [SKIP regex...]): compiles a large library's sources in batches (unity
# build), which cuts the repeated parsing of the Qt headers that dominates the build's CPU time.
# Sources matching a SKIP regex (folders whose files repeat file-local helpers of the same name)
# are compiled on their own.
option(ZEDI_UNITY_BUILD "Unity builds for the large libraries" ON)

function(zedi_unity_build target)
  if(NOT ZEDI_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(U "" "" "SKIP" ${ARGN})
  # Generated resource sources all define the same file-local tables.
  list(APPEND U_SKIP "/qrc_[^/]*\\.cpp$")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    foreach(pattern ${U_SKIP})
      if(source MATCHES "${pattern}")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
