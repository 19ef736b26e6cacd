# Runs asn1c on the YACP module and mends the generated code:
#   cmake -DASN1C=<asn1c> -DMODULE=<YACP.asn> -DOUT=<folder> [-DLIST_ONLY=<file> [-DAPART=<file>]]
#         -P generate.cmake
# With LIST_ONLY the names of the files to build are written to that file and nothing is kept.
# APART receives what a unity build must keep apart: a line "alone <file>" for each source that
# defines a macro (it could change how the next file of its batch reads), and a line
# "<name> <file> <file>..." for each file-local (static) name that several sources define.
set(flags -fcompound-names -fincludes-quoted -gen-PER -fskeletons-copy)

set(work "${OUT}.tmp")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
execute_process(COMMAND "${ASN1C}" ${flags} "${MODULE}"
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "asn1c failed on ${MODULE}:\n${err}")
endif()
# The sample converter has a main() of its own; the sample makefile is not ours.
file(REMOVE "${work}/converter-sample.c" "${work}/Makefile.am.sample")

file(GLOB names RELATIVE "${work}" "${work}/*.c" "${work}/*.h")
list(SORT names)

if(LIST_ONLY)
  string(REPLACE ";" "\n" text "${names}")
  file(WRITE "${LIST_ONLY}" "${text}\n")
  if(APART)
    set(lines "")
    set(statics "")
    foreach(n ${names})
      if(NOT n MATCHES "\\.c$")
        continue()
      endif()
      file(READ "${work}/${n}" text)
      if(text MATCHES "(^|\n)[ \t]*#[ \t]*define[ \t]")
        list(APPEND lines "alone ${n}")
        continue()
      endif()
      # A file-scope static starts a line; its name is the last word before "(", "=", "[" or ";".
      string(REGEX MATCHALL "\nstatic[ \t\n]+(/\\*[^*]*\\*/[ \t\n]*)?[A-Za-z_][^(=;{[]*" heads "${text}")
      foreach(head ${heads})
        string(REGEX REPLACE "[ \t\n]+GCC_NOTUSED[ \t\n]*$" "" head "${head}")
        if(head MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t\n*]*$")
          set(name "${CMAKE_MATCH_1}")
          if(NOT DEFINED files_${name})
            list(APPEND statics ${name})
          endif()
          list(APPEND files_${name} ${n})
        endif()
      endforeach()
    endforeach()
    # One line for each set of files (a nested type's helpers share the files).
    set(sets "")
    foreach(name ${statics})
      list(REMOVE_DUPLICATES files_${name})
      list(LENGTH files_${name} count)
      string(REPLACE ";" " " files "${files_${name}}")
      list(FIND sets "${files}" seen)
      if(count GREATER 1 AND seen EQUAL -1)
        list(APPEND sets "${files}")
        list(APPEND lines "${name} ${files}")
      endif()
    endforeach()
    string(REPLACE ";" "\n" text "${lines}")
    file(WRITE "${APART}" "${text}\n")
  endif()
  file(REMOVE_RECURSE "${work}")
  return()
endif()

set(headers "")
foreach(n ${names})
  if(n MATCHES "\\.h$")
    list(APPEND headers "${n}")
  endif()
endforeach()

set(patched 0)
foreach(n ${names})
  file(READ "${work}/${n}" text)
  set(before "${text}")
  # Every operation of a derived type first copies its base type's operations into the type's
  # descriptor; asn1c copies the base's constraint check too, so after the first encode or
  # decode a constrained type would accept any value. The type keeps its own check.
  string(REGEX REPLACE
    "(_inherit_TYPE_descriptor\\(asn_TYPE_descriptor_t \\*td\\) {\n[^\n]*free_struct;\n[^\n]*print_struct;\n)\ttd->check_constraints = asn_DEF_[A-Za-z0-9_]+\\.check_constraints;\n"
    "\\1" text "${text}")
  # An enumeration value named `free` (NotifierState) would clash with the type's free function
  # in C: its constant takes the suffix _value. Its name on the wire and in print stays "free".
  string(REGEX REPLACE "\n\t([A-Za-z0-9_]+)_free(\t+= [0-9-]+)" "\n\t\\1_free_value\\2" text "${text}")
  # The runtime's NULL encoder reports a failed write as success's twin: encoded -1 with the
  # failed type cleared, so a caller naming the type at which encoding stopped finds none.
  if(n STREQUAL "NULL.c")
    string(REPLACE "\t\terval.structure_ptr = ptr;\n\t}\n\n\tASN__ENCODED_OK(erval);"
                   "\t\terval.structure_ptr = ptr;\n\t\treturn erval;\n\t}\n\n\tASN__ENCODED_OK(erval);"
                   text "${text}")
    if(text STREQUAL before)
      message(FATAL_ERROR "NULL.c: the encoder to mend was not found")
    endif()
  endif()
  # The CHOICE decoder reads the end-of-contents octets of an indefinite length in a loop that
  # neither advances nor fails on a zero octet followed by a non-zero one: a 13-byte PDU hung it
  # for ever. Such input is malformed.
  if(n STREQUAL "constr_CHOICE.c")
    string(REPLACE "\t\t\t/* UNREACHABLE */\n\t\t}\n\n\t\tNEXT_PHASE(ctx);"
                   "\t\t\tRETURN(RC_FAIL);\n\t\t}\n\n\t\tNEXT_PHASE(ctx);"
                   text "${text}")
    if(text STREQUAL before)
      message(FATAL_ERROR "constr_CHOICE.c: the end-of-contents loop to mend was not found")
    endif()
  endif()
  # With tracing off the runtime still formats the arguments of every trace call (tag strings,
  # bit buffers) for a function that drops them; most of the encoding time went there. Compiled
  # out, the arguments are never evaluated.
  if(n STREQUAL "asn_internal.h")
    string(REPLACE "static void ASN_DEBUG(const char *fmt, ...) { (void)fmt; }"
                   "#define ASN_DEBUG(...) do { } while(0)"
                   text "${text}")
    if(text STREQUAL before)
      message(FATAL_ERROR "asn_internal.h: the trace function to compile out was not found")
    endif()
  endif()
  # Keep the runtime's own headers out of the clients' include path: they find one another
  # beside themselves.
  string(REGEX MATCHALL "#include <[A-Za-z0-9_-]+\\.h>" angled "${text}")
  list(REMOVE_DUPLICATES angled)
  foreach(inc ${angled})
    string(REGEX REPLACE "#include <(.*)>" "\\1" h "${inc}")
    list(FIND headers "${h}" found)
    if(found GREATER -1)
      string(REPLACE "${inc}" "#include \"${h}\"" text "${text}")
    endif()
  endforeach()
  if(NOT text STREQUAL before)
    file(WRITE "${work}/${n}" "${text}")
  endif()
endforeach()

# A derived type's descriptor must never take its base type's constraint check.
foreach(n ${names})
  file(STRINGS "${work}/${n}" lines REGEX "inherit_TYPE_descriptor|td->check_constraints = asn_DEF_")
  set(in_inherit FALSE)
  foreach(l ${lines})
    if(l MATCHES "^[A-Za-z0-9_]+_inherit_TYPE_descriptor\\(asn_TYPE_descriptor_t")
      set(in_inherit TRUE)
    elseif(l MATCHES "inherit_TYPE_descriptor\\(td\\)")
      set(in_inherit FALSE)
    elseif(in_inherit AND l MATCHES "check_constraints = asn_DEF_")
      message(FATAL_ERROR "${n}: base type's constraint check left in the descriptor")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${OUT}")
get_filename_component(parent "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
file(RENAME "${work}" "${OUT}")
