/* A new database starts without SNMP trap receivers: the five addresses it used to carry were
   never chosen by a site, and the control program and every terminal sent their traps there.
   A database that already holds its site's elements keeps whatever it has, the old addresses
   included; only one whose value is still the shipped one and into which no element has been
   entered yet (a database just made from the built-in backup) is cleared. */
UPDATE DB_OPTIONS O SET O.STR_VALUE = ''
  WHERE O.OPTION_NAME = 'SNMP_RECEIVER_ADDRESS'
    AND O.STR_VALUE = '"192.168.100.1,192.168.100.2,192.168.100.3,192.168.100.4,192.168.100.5"'
    AND NOT EXISTS (SELECT 1 FROM TB_SYS_ELEMENTS)^
