CREATE TABLE T_TEXT (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(40))^
/* A caret followed by a letter stays inside the statement. */
INSERT INTO T_TEXT (ID, S) VALUES (1, 'a^b')^
