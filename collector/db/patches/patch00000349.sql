/* The alarm journal read every alarm run sorted in full for each refresh, whatever its period:
   with 100,000 runs the sort spilled to a temporary file and a page took 0.4 to 0.6 s, a period
   without alarms as long as the whole. Runs of the same start are now in descending run id too,
   so that an index gives the order and a page reads no more than it shows. */
CREATE DESCENDING INDEX IDX_ALARMS_STATISTIC_START ON TB_ALARMS_STATISTIC (ALARM_START_TIME, ALARM_RUN_ID)^
CREATE OR ALTER PROCEDURE GET_ALARMS_STATISTIC
RETURNS (ALARM_NAME VARCHAR(256), ALARM_START_TIME TIMESTAMP, ALARM_HOST_NAME VARCHAR(128), ALARM_RUN_ID VARCHAR(256),
  ALARM_ID INTEGER, ALARM_HOST_ID INTEGER) AS
BEGIN
  FOR SELECT S.ALARM_NAME, S.ALARM_START_TIME, S.ALARM_OWNER_HOST_NAME, S.ALARM_RUN_ID, S.ALARM_ID, S.ALARM_OWNER_HOST_ID
    FROM TB_ALARMS_STATISTIC S ORDER BY S.ALARM_START_TIME DESC, S.ALARM_RUN_ID DESC
    INTO :ALARM_NAME, :ALARM_START_TIME, :ALARM_HOST_NAME, :ALARM_RUN_ID, :ALARM_ID, :ALARM_HOST_ID
  DO
    SUSPEND;
END^
