# Builds the built-in database from the baseline with embedded isql-fb and backs it up with gbak.
# Variables: ISQL, GBAK, GFIX, WORK, OUT, SQL_FILES and the digests of the built-in users.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/lock)
# A private lock folder keeps the embedded engine apart from any server on this machine.
set(ENV{FIREBIRD_LOCK} ${WORK}/lock)
set(db ${WORK}/reze.fdb)

# The database is created first and switched to asynchronous writes: the baseline commits
# every DDL statement, and synchronous writes make that many times slower.
file(WRITE ${WORK}/create.sql "SET SQL DIALECT 3;\nCREATE DATABASE '${db}' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n")
execute_process(COMMAND ${ISQL} -q -b -user SYSDBA -i ${WORK}/create.sql
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "isql-fb could not create ${db} (${rc}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${GFIX} -write async -user SYSDBA ${db}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gfix failed (${rc}):\n${out}\n${err}")
endif()

set(script "SET SQL DIALECT 3;\nSET NAMES UTF8;\nCONNECT '${db}' USER 'SYSDBA';\nSET TERM ^ ;\n")
foreach(f ${SQL_FILES})
  file(READ ${f} text)
  string(APPEND script "${text}\n")
endforeach()
string(APPEND script "COMMIT^\n")
string(CONFIGURE "${script}" script @ONLY)
file(WRITE ${WORK}/baseline.sql "${script}")

execute_process(COMMAND ${ISQL} -q -b -i ${WORK}/baseline.sql
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err MATCHES "Statement failed")
  message(FATAL_ERROR "isql-fb failed (${rc}) on ${WORK}/baseline.sql:\n${out}\n${err}")
endif()

# Databases restored from the backup keep its write mode: they must write synchronously.
execute_process(COMMAND ${GFIX} -write sync -user SYSDBA ${db}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gfix failed (${rc}):\n${out}\n${err}")
endif()

file(REMOVE ${OUT})
execute_process(COMMAND ${GBAK} -b -user SYSDBA ${db} ${OUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gbak failed (${rc}):\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
