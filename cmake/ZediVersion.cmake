# Writes the three version resources at configure time from the project's one version setting.
set(ZEDI_VERSION_DIR ${PROJECT_BINARY_DIR}/version)
file(WRITE ${ZEDI_VERSION_DIR}/buildver-str.rc.in "#define SYSTEMVER_STR \"@ZEDI_VERSION@\\000\"\n")
file(WRITE ${ZEDI_VERSION_DIR}/buildver-bld.rc.in "#define SYSTEMVER_BLD @ZEDI_BUILD_NUMBER@\n")
file(WRITE ${ZEDI_VERSION_DIR}/buildver-status.rc.in "#define SYSTEMVER_STATUS @ZEDI_BUILD_STATUS@\n")
foreach(f buildver-str buildver-bld buildver-status)
  configure_file(${ZEDI_VERSION_DIR}/${f}.rc.in ${ZEDI_VERSION_DIR}/${f}.rc @ONLY)
endforeach()
file(WRITE ${ZEDI_VERSION_DIR}/zediversion.qrc.in
"<RCC>\n  <qresource prefix=\"/version\">\n    <file>buildver-str.rc</file>\n    <file>buildver-bld.rc</file>\n    <file>buildver-status.rc</file>\n  </qresource>\n</RCC>\n")
configure_file(${ZEDI_VERSION_DIR}/zediversion.qrc.in ${ZEDI_VERSION_DIR}/zediversion.qrc COPYONLY)
