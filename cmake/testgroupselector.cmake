# cmake -DPROGRAM=<group program> -DCLASS=<a class it holds> -P testgroupselector.cmake
# A group program run without a class, or with one it does not hold, fails and runs no test;
# with a class it holds, it runs that class only.
foreach(selector "" "NoSuchClass")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ZEDI_TEST_CLASS ZEDI_TEST_CLASS=${selector}
    ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(result EQUAL 0 OR output MATCHES "Totals:")
    message(FATAL_ERROR "selector \"${selector}\": exit ${result}, output:\n${output}${errors}")
  endif()
  if(NOT errors MATCHES "${CLASS}")
    message(FATAL_ERROR "selector \"${selector}\": the message does not list the classes:\n${errors}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZEDI_TEST_CLASS=${CLASS} QT_QPA_PLATFORM=offscreen ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "Start testing of ${CLASS}" OR output MATCHES "Start testing of [^\n]*\n.*Start testing of")
  message(FATAL_ERROR "class ${CLASS}: exit ${result}, output:\n${output}${errors}")
endif()
