# cmake -DSOURCES=<folder> -DWRAPPER=<file> -P dbattachcheck.cmake
# Every attach and detach of the control GUI's database connection goes through its wrapper,
# which clears the errno the embedded engine reads: a direct open() or close() of a connection
# ("db.open()", "x.db.close()", "x->db.open()") anywhere else in the folder fails, naming it.
file(GLOB_RECURSE files "${SOURCES}/*.cpp" "${SOURCES}/*.h")
set(found "")
foreach(path ${files})
  if(path STREQUAL WRAPPER)
    continue()
  endif()
  file(STRINGS "${path}" lines REGEX "(^|[^A-Za-z0-9_])db(\\.|->)(open|close)[ \t]*\\(")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${path}: ${line}")
  endforeach()
endforeach()
if(NOT files)
  message(FATAL_ERROR "no sources under [${SOURCES}]")
endif()
if(found)
  message(FATAL_ERROR "attaches or detaches outside the wrapper ${WRAPPER}:${found}")
endif()
