/* The call-statistics and operator-action journals show the newest thousand records by id and
   start time, the monitoring statistics by moment and log id, the logins by time. Without an index in that
   order the engine read and sorted the whole range before it could stop at a thousand (one to
   four seconds over a hundred thousand records); with one it walks the index from the newest end. */
CREATE DESCENDING INDEX IDX_TB_TERMINAL_TALK_STAT_DESC ON TB_TERMINAL_TALK_STATISTIC (ID, START_TIME)^
CREATE DESCENDING INDEX IDX_TERMINAL_OPERATOR_AC_DESC ON TB_TERMINAL_OPERATOR_ACTIONS (ID, START_TIME)^
CREATE DESCENDING INDEX IDX_TB_SYS_MONITORING_LOG_MDESC ON TB_SYS_MONITORING_LOG (MOMENT, LOG_ID)^
CREATE DESCENDING INDEX IDX_TB_USERS_LOGIN_TIME_DESC ON TB_USERS_LOGIN (LOGIN_TIME)^

/* The call totals of several kinds per channel in one pass over the range, in place of one pass
   per kind for the totals and another per kind for the channels. FLAGS_LIST and SE_ID_LIST are
   comma-separated numbers (an empty terminal list takes every terminal); both are compared as
   text, so a field that is no number matches nothing. */
CREATE OR ALTER PROCEDURE STATS_GETSUMMARIES_BYKIND (START_TIME TIMESTAMP, END_TIME TIMESTAMP,
  FLAGS_LIST VARCHAR(256) CHARACTER SET ASCII, SE_ID_LIST VARCHAR(32000) CHARACTER SET ASCII)
RETURNS (FLAGS SMALLINT, CHANNEL_ID INTEGER, CHANNEL_DESC VARCHAR(1024), TOTAL_COUNT INTEGER, TOTAL_DUR BIGINT) AS
DECLARE VARIABLE ALL_TERMINALS SMALLINT;
DECLARE VARIABLE IDS VARCHAR(32002) CHARACTER SET ASCII;
DECLARE VARIABLE KINDS VARCHAR(258) CHARACTER SET ASCII;
BEGIN
  ALL_TERMINALS = IIF(TRIM(COALESCE(SE_ID_LIST, '')) = '', 1, 0);
  IDS = ',' || REPLACE(COALESCE(SE_ID_LIST, ''), ' ', '') || ',';
  KINDS = ',' || REPLACE(COALESCE(FLAGS_LIST, ''), ' ', '') || ',';
  /* Grouped first, named after: sorting every record with its channel's description made the
     grouping the slowest part. */
  FOR SELECT G.FLAGS, G.CHANNEL_ID, C.CHANNEL_DESC, G.TOTAL_COUNT, G.TOTAL_DUR
    FROM (SELECT T.FLAGS, T.CHANNEL_ID, COUNT(*) AS TOTAL_COUNT,
            COALESCE(SUM(CAST(T.DURATION AS BIGINT)), 0) AS TOTAL_DUR
          FROM TB_TERMINAL_TALK_STATISTIC T
          WHERE T.DURATION >= 0 AND T.START_TIME BETWEEN :START_TIME AND :END_TIME
            AND POSITION(',' || T.FLAGS || ',' IN :KINDS) > 0
            AND (:ALL_TERMINALS = 1 OR POSITION(',' || T.SE_ID || ',' IN :IDS) > 0)
          GROUP BY T.FLAGS, T.CHANNEL_ID) G
    LEFT JOIN TB_TERMINAL_CHANNELS C ON C.CHANNEL_ID = G.CHANNEL_ID
    INTO :FLAGS, :CHANNEL_ID, :CHANNEL_DESC, :TOTAL_COUNT, :TOTAL_DUR
  DO
    SUSPEND;
END^
