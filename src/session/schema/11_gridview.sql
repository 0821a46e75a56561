-- Saved views of a grid: a user's search, filters on a value, sort and
-- columns under a name, for the user (USR_ID) or for everyone (USR_ID null).
-- At most one view of a grid and owner is its default. The state is text:
-- columns are named by what they show ("T1.CITY_NAME"), so that a column
-- the configurator has removed since is found out.
create table GRIDVIEW (
  GRIDVIEW_ID PK not null,
  TBL_ID FK not null,
  USR_ID FK,
  GRIDVIEW_NAME varchar(100) not null,
  GRIDVIEW_DEF BOOL not null,
  GRIDVIEW_STATE varchar(8000) not null
);
create sequence GRIDVIEW_ID;
alter table GRIDVIEW add constraint PK_GRIDVIEW primary key (GRIDVIEW_ID);
-- A grid definition or a user deleted takes its views along.
alter table GRIDVIEW add constraint FK_GRIDVIEW_TBL_ID foreign key (TBL_ID) references TBL (TBL_ID) on delete cascade on update cascade;
alter table GRIDVIEW add constraint FK_GRIDVIEW_USR_ID foreign key (USR_ID) references USR (USR_ID) on delete cascade on update cascade;
-- One name per grid and owner, everyone's views (no user) among them.
create unique index UX_GRIDVIEW_NAME on GRIDVIEW computed by (TBL_ID || '/' || coalesce(USR_ID, 0) || '/' || GRIDVIEW_NAME);
