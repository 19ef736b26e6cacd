/* Name/value options: patch level, maintenance schedules, terminal defaults.
   Statements end with a caret followed by a line end (the patch runner splits there too). */

CREATE TABLE DB_OPTIONS (
  OPTION_NAME VARCHAR(64) NOT NULL,
  INT_VALUE INTEGER,
  STR_VALUE VARCHAR(128),
  DATE_VALUE TIMESTAMP,
  FLOAT_VALUE DOUBLE PRECISION,
  DESCRIPTION VARCHAR(256),
  PARAM_TYPE INTEGER,
  PARAM_NAME INTEGER,
  CONSTRAINT PK_DB_OPTIONS PRIMARY KEY (OPTION_NAME)
)^

/* An option keeps its name; patches that rename one switch this trigger off around it. */
CREATE OR ALTER TRIGGER DB_OPTIONS_BU0 FOR DB_OPTIONS ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
  NEW.OPTION_NAME = OLD.OPTION_NAME;
END^
