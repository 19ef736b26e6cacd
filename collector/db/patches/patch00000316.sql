/* Text of the action record the control GUI writes for a forwarding order to a position (the
   target, or the entry chosen to go back to the position's own settings or to switch forwarding
   off): every other order to a position was in the action journal, forwarding orders were not. */
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (338, 'ru', 'Выдана команда на переадресацию ГГС %1 (%2): %3, пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (338, 'en', 'Forwarding order to %1 (%2): %3, user %4 (%5)') MATCHING (ID_EVENT, LANG)^
