/* Texts of the action records the control GUI writes (restarts, updates, maintenance, drives,
   database backup, restore, options and resynchronisation): without them the event list
   showed the bare record, e.g. "333|root|0" after a backup. */
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (301, 'ru', 'Выдана команда на перезагрузку (%1) %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (301, 'en', 'Restart (%1) requested for %2 (%3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (302, 'ru', 'Выдана команда на смену IP адреса %1 (%2 -> %3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (302, 'en', 'IP address change requested for %1 (%2 -> %3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (303, 'ru', 'Выдана команда на перезапуск мониторинга %1 %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (303, 'en', 'Monitoring restart requested for %1 %2 (%3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (304, 'ru', 'Применены параметры мониторинга %1 %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (304, 'en', 'Monitoring settings applied to %1 %2 (%3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (305, 'ru', 'Изменена конфигурация %1 %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (305, 'en', 'Configuration of %1 %2 (%3) changed, user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (316, 'ru', 'Выдана команда на завершение работы %1 (%2), пользователь %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (316, 'en', 'Shutdown requested for %1 (%2), user %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (320, 'ru', 'Подтверждена неисправность %1: %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (320, 'en', 'Fault acknowledged on %1: %2 (%3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (322, 'ru', 'Выдана команда на применение новой конфигурации (без подтверждения) %1 %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (322, 'en', 'New configuration applied without confirmation %1 %2 (%3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (323, 'ru', 'Выдана команда на обновление конфигурации %1 %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (323, 'en', 'Configuration update requested for %1 %2 (%3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (324, 'ru', 'Выдана команда на смену роли (%1) %2 (%3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (324, 'en', 'Role change (%1) requested for %2 (%3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (325, 'ru', 'Подключение накопителя %1: %2, пользователь %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (325, 'en', 'Drive %1 mounted: %2, user %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (326, 'ru', 'Отключение накопителя %1: %2, пользователь %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (326, 'en', 'Drive %1 ejected: %2, user %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (327, 'ru', 'Включен резервный режим %1 (%2), пользователь %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (327, 'en', 'Reserve mode switched on for %1 (%2), user %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (328, 'ru', 'Выключен резервный режим %1 (%2), пользователь %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (328, 'en', 'Reserve mode switched off for %1 (%2), user %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (329, 'ru', 'Выдана команда на включение %1 (%2, MAC %3), пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (329, 'en', 'Power-on requested for %1 (%2, MAC %3), user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (331, 'ru', '%1 (%2) поставлен на техобслуживание, пользователь %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (331, 'en', '%1 (%2) put into maintenance, user %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (332, 'ru', '%1 (%2) возвращен в работу после техобслуживания, пользователь %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (332, 'en', '%1 (%2) returned to service after maintenance, user %3 (%4)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (333, 'ru', 'Запущено резервное копирование БД, пользователь %1 (%2)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (333, 'en', 'Database backup started, user %1 (%2)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (334, 'ru', 'Запущено восстановление БД из файла %1, пользователь %2 (%3)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (334, 'en', 'Database restore from file %1 started, user %2 (%3)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (336, 'ru', 'Изменен параметр БД, %1, %2 -> %3, пользователь %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (336, 'en', 'Database option changed, %1, %2 -> %3, user %4 (%5)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (337, 'ru', 'Запущена синхронизация БД, пользователь %1 (%2)') MATCHING (ID_EVENT, LANG)^
UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (337, 'en', 'Database resynchronisation started, user %1 (%2)') MATCHING (ID_EVENT, LANG)^
