/* The call statistics and operator action journals of chosen terminals. Their rows were all joined
   with the chosen ids and sorted before the newest were taken, so a page took the longer the more
   rows matched (ten thousand terminals over a hundred thousand records about 0.4 s). Now the range
   is walked from its newest end along the journal's descending id index, each row tested against
   the chosen terminals, until a page is full; only when the chosen terminals are rare among the
   newest rows are their rows read by the terminal index. */

/* The keys of the newest RNUM rows (RNUM 0 or less: all) of a terminal journal (JOURNAL 1 the call
   statistics, 2 the operator actions) by id, whose start time lies between TMIN and TMAX (a null
   bound is open, and then a row without a start time counts), whose kind is in FLAGS_LIST (empty:
   all) and whose terminal is in SE_LIST (empty: all). The ids of the pick are KIND 4 in
   TMP_MONITORING_PICK. */
CREATE OR ALTER PROCEDURE INT_TERMINAL_JOURNAL_PICK (JOURNAL SMALLINT, RNUM INTEGER, TMIN TIMESTAMP,
  TMAX TIMESTAMP, FLAGS_LIST VARCHAR(2048), SE_LIST BLOB SUB_TYPE TEXT CHARACTER SET ASCII)
RETURNS (ROW_KEY CHAR(8) CHARACTER SET OCTETS) AS
DECLARE VARIABLE PICK BIGINT;
DECLARE VARIABLE HAS_E SMALLINT;
DECLARE VARIABLE ALL_KINDS SMALLINT;
DECLARE VARIABLE KINDS VARCHAR(2050);
DECLARE VARIABLE TBL VARCHAR(64);
DECLARE VARIABLE RANGE_TEXT VARCHAR(256);
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE SEEN INTEGER;
DECLARE VARIABLE BUDGET BIGINT;
DECLARE VARIABLE STOPPED SMALLINT;
DECLARE VARIABLE K CHAR(8) CHARACTER SET OCTETS;
DECLARE VARIABLE M_ID BIGINT;
DECLARE VARIABLE M_SE INTEGER;
DECLARE VARIABLE M_FLAGS SMALLINT;
DECLARE VARIABLE LAST_ID BIGINT;
BEGIN
  IF (JOURNAL = 1) THEN
    TBL = 'TB_TERMINAL_TALK_STATISTIC';
  ELSE IF (JOURNAL = 2) THEN
    TBL = 'TB_TERMINAL_OPERATOR_ACTIONS';
  ELSE
    EXIT;
  IF (RNUM IS NULL) THEN
    RNUM = 0;
  KINDS = ',' || REPLACE(TRIM(COALESCE(FLAGS_LIST, '')), ' ', '') || ',';
  ALL_KINDS = IIF(KINDS = ',,', 1, 0);
  HAS_E = IIF(CHAR_LENGTH(TRIM(COALESCE(SE_LIST, ''))) > 0, 1, 0);
  /* Each bound is named once in the text whether given or not: a given one limits the start time, an
     open one lets rows without a start time in, as a missing condition does. */
  RANGE_TEXT = IIF(TMIN IS NULL, 'CAST(:TMIN AS TIMESTAMP) IS NULL', 'T.START_TIME >= :TMIN') || ' AND '
    || IIF(TMAX IS NULL, 'CAST(:TMAX AS TIMESTAMP) IS NULL', 'T.START_TIME <= :TMAX');
  PICK = GEN_ID(GN_MONITORING_PICK, 1);
  IF (HAS_E = 1) THEN
    INSERT INTO TMP_MONITORING_PICK (PICK_ID, KIND, ID) SELECT DISTINCT :PICK, 4, ID FROM INT_ID_LIST(:SE_LIST);
  N = 0;
  SEEN = 0;
  STOPPED = 0;
  /* The walk reads at most ten pages' worth of rows of a choice, and stops early once a thousand
     rows have shown fewer than one chosen in ten; without a list it reads until the page is full.
     Ids are unique, so the rest starts strictly below the last id walked. */
  BUDGET = IIF(HAS_E = 1, CAST(RNUM AS BIGINT) * 10, 0);
  IF (HAS_E = 0 OR RNUM > 0) THEN
  BEGIN
    FOR EXECUTE STATEMENT ('SELECT T.RDB$DB_KEY, T.ID, T.SE_ID, T.FLAGS FROM ' || TBL || ' T WHERE ' || RANGE_TEXT
        || ' ORDER BY T.ID DESC, T.START_TIME DESC')
      (TMIN := :TMIN, TMAX := :TMAX)
      INTO :K, :M_ID, :M_SE, :M_FLAGS
      DO
      BEGIN
        IF (BUDGET > 0 AND (SEEN >= BUDGET OR (SEEN >= 1000 AND N * 10 < SEEN))) THEN
        BEGIN
          STOPPED = 1;
          LEAVE;
        END
        SEEN = SEEN + 1;
        LAST_ID = M_ID;
        IF ((ALL_KINDS = 1 OR POSITION(',' || M_FLAGS || ',' IN KINDS) > 0)
            AND (HAS_E = 0 OR EXISTS (SELECT 1 FROM TMP_MONITORING_PICK C
              WHERE C.PICK_ID = :PICK AND C.KIND = 4 AND C.ID = :M_SE))) THEN
        BEGIN
          ROW_KEY = K;
          N = N + 1;
          SUSPEND;
          IF (RNUM > 0 AND N >= RNUM) THEN
          BEGIN
            DELETE FROM TMP_MONITORING_PICK WHERE PICK_ID = :PICK;
            EXIT;
          END
        END
      END
    IF (STOPPED = 0) THEN
    BEGIN
      DELETE FROM TMP_MONITORING_PICK WHERE PICK_ID = :PICK;
      EXIT;
    END
  END
  /* The chosen terminals are rare among the newest rows: their own rows are read through the
     terminal index, from where the walk stopped on. The terminals drive the reading: joined plainly,
     the engine read the whole range by the start time index and looked each row up among them (a
     third of a second for one terminal over a hundred thousand rows); the outer join keeps them
     first and the range on the terminal index. The sort is on an expression, so that the engine
     cannot walk the id index again instead. */
  FOR EXECUTE STATEMENT ('SELECT T.RDB$DB_KEY FROM (SELECT F.ID FROM TMP_MONITORING_PICK F '
      || 'WHERE F.PICK_ID = :PICK AND F.KIND = 4) E LEFT JOIN ' || TBL || ' T ON T.SE_ID = E.ID AND ' || RANGE_TEXT
      || ' WHERE T.ID IS NOT NULL AND (:ALL_KINDS = 1 OR POSITION('','' || T.FLAGS || '','' IN :KINDS) > 0)'
      || ' AND (:STOPPED = 0 OR T.ID < :LAST_ID) ORDER BY T.ID + 0 DESC')
    (PICK := :PICK, TMIN := :TMIN, TMAX := :TMAX, ALL_KINDS := :ALL_KINDS, KINDS := :KINDS, STOPPED := :STOPPED,
     LAST_ID := :LAST_ID)
    INTO :K
  DO
  BEGIN
    ROW_KEY = K;
    N = N + 1;
    SUSPEND;
    IF (RNUM > 0 AND N >= RNUM) THEN
      LEAVE;
  END
  DELETE FROM TMP_MONITORING_PICK WHERE PICK_ID = :PICK;
END^
