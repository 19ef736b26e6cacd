# zedi_filter_below(<list variable> <folder> <regex>)
# Drops from the list the files whose path below <folder>, written with a leading "/", matches
# <regex> (say "/(tests|demo)/"). Only the part below <folder> decides: a checkout that lies in
# a folder named "demo" or "tests" keeps every source.
function(zedi_filter_below list_var folder regex)
  set(kept)
  foreach(file IN LISTS ${list_var})
    file(RELATIVE_PATH below "${folder}" "${file}")
    if(NOT "/${below}" MATCHES "${regex}")
      list(APPEND kept "${file}")
    endif()
  endforeach()
  set(${list_var} "${kept}" PARENT_SCOPE)
endfunction()
