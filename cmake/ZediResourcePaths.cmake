# zedi_resource_paths(OUTPUT <list file> ROOTS <folder>... [EXCLUDE <regex>])
# (EXCLUDE is matched below each root, as zedi_filter_below does.)
# Writes, at build time, every ":/..." resource path that the sources, forms and style sheets
# under the folders name, one per line as "<path>\t<source file>...". The tests of each program
# check that every one of them resolves in the linked program.
set(ZEDI_RESOURCE_SCAN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/scanresourcepaths.cmake)

function(zedi_resource_paths)
  cmake_parse_arguments(R "" "OUTPUT;EXCLUDE" "ROOTS" ${ARGN})
  set(files)
  foreach(root ${R_ROOTS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.h ${root}/*.ui ${root}/*.css
      ${root}/*.css.in ${root}/*.qss)
    if(R_EXCLUDE)
      zedi_filter_below(found ${root} "${R_EXCLUDE}")
    endif()
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  string(REPLACE ";" "\n" lines "${files}")
  file(CONFIGURE OUTPUT ${R_OUTPUT}.sources CONTENT "${lines}\n")
  add_custom_command(OUTPUT ${R_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DSOURCES=${R_OUTPUT}.sources -DOUTPUT=${R_OUTPUT} -DROOT=${PROJECT_SOURCE_DIR}
            -P ${ZEDI_RESOURCE_SCAN_SCRIPT}
    DEPENDS ${files} ${R_OUTPUT}.sources ${ZEDI_RESOURCE_SCAN_SCRIPT}
    COMMENT "Listing the resource paths named in ${R_OUTPUT}"
    VERBATIM)
endfunction()
