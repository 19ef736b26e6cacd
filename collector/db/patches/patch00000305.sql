/* The event journal shows the newest thousand records of a time range, newest first by record id
   and moment. Without an index in that order the engine read and sorted every record of the
   range (a hundred thousand records took about a second); with it the engine walks the index
   from the newest end, checks the range against the moment index and stops after a thousand. */
CREATE DESCENDING INDEX IDX_TB_SYS_MONITORING_LOG_DESC ON TB_SYS_MONITORING_LOG (LOG_ID, MOMENT)^
