-- The history of records: one row per changed field of a record of an
-- object that keeps history, written by the object's generated trigger
-- (the table's name with "_HIST"). An added record leaves its key alone;
-- a deleted record's rows hold every field's last value, so that it can be
-- put back.
create table HIST (
  HIST_ID bigint not null,
  OBJ_ID PK not null,
  HIST_REC PK not null,
  HIST_TIME timestamp not null,
  -- the application's login, else the database user
  HIST_USER varchar(100),
  -- 'I' added, 'U' changed, 'D' deleted
  HIST_ACTION char(1) not null,
  -- the field; null where none applies
  FLD_ID FK,
  -- values as text; both null in a change of a field too long to keep
  HIST_OLD varchar(1000),
  HIST_NEW varchar(1000)
);
-- HIST_ID comes from its sequence alone; no primary key, whose index would
-- cost every row written and serve no read.
create sequence HIST_ID;
-- One record's history, newest first.
create descending index IX_HIST_OBJ_REC on HIST (OBJ_ID, HIST_REC, HIST_ID);
