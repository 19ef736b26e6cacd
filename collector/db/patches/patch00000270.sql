/* Conference terminals announce themselves as hardware type 16. */
UPDATE OR INSERT INTO TB_P7_SYSTEM_ELEMENTS (P7_HARD_ID, SE_TYPE_ID) VALUES (16, 16) MATCHING (P7_HARD_ID)^
