# The seconds the slowest tests took in a run of the whole suite on two cores (ctest -j4 then). CTest
# starts the costliest tests first, but a fresh build folder has no timings of its own: in the
# order of their definition, the slowest tests would start last and run on long after the others.
# zedi_add_test gives a listed test its COST; a later run in the same folder takes its own timings.
set(ZEDI_TEST_COSTS
  tst_radioeditors 117 tst_radiohandlers 120 tst_acousticsignals 60 tst_terminalmain 114 tst_prober 96 tst_mainhandlers 103 tst_controlexit 165
  tst_callmemory 75 tst_conferencegui 72 tst_mediabroadcaster 64 demo_run_test 360 tst_controllogin 90 tst_listenerbattery 230
  tst_terminallink 57 tst_statuscollector 290 tst_statusagent 48 tst_p3checker 51 tst_conferencemodes 37 tst_yacpclient 32
  tst_p1manager 32 tst_vexadevices 26 tst_deviceeditors 25 tst_terminaleditorsections 24
  tst_snmpscanner 28 tst_positionmonitoring 95 tst_terminalp1 23 tst_p7server 22 tst_modeleditor 22 tst_radiogatewayprocess 21
  tst_terminaleditor 19 tst_collectormaintenance 110 tst_terminalchannel 16 tst_dbtools 16
  tst_terminalgui 15 tst_sipservices 15 tst_rtsp 40 tst_conferenceradio 21 tst_tgui_legibility 14
  tst_systemsetup 14 tst_rtpstreams 14 tst_p1p2endtoend 14 tst_halvomonitoring 14 tst_procedures 13
  tst_contextmixer 13 tst_sipendtoend 14 tst_p5producer 12 tst_qlog 20 tst_gatewaysnmp 12 tst_p7connector 11
  tst_p7configcontroller 26
  tst_mainwindow 60 tst_terminaleditorsip 10 tst_terminalchannelmanager 10 tst_scheme 10
  tst_p1exposure 10 tst_devicewebview 10 tst_collectorsnmp 10 tst_sipexposure 150 tst_linkreturn 70
  tst_panelnesting 40 tst_refusedupdate 35 tst_positionpair 90 tst_controldbattach 25 tst_sipattacks 300 tst_sipcrowds 170 tst_sipdialogs 40)

# zedi_test_cost(name): sets the listed cost of the test "name", defined in the calling folder.
function(zedi_test_cost name)
  list(FIND ZEDI_TEST_COSTS ${name} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET ZEDI_TEST_COSTS ${at} cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
endfunction()
