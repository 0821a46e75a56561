-- The users' table USR is described as a system object (key, login, name),
-- so that data tables can link to users, a link field named USR_ID can
-- default to the logged-in user ("current"), and users are edited through
-- the ordinary data windows. It is a reference book: a new link to it
-- proposes a not-null key that refuses to delete a user still referred to.
-- Its ids are drawn from the sequences, past those of the self-description.
insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS)
  values (gen_id(OBJ_ID, 1), 'USR', 'Пользователи', 1, 1, 1);

insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, FLD_CAPT, FLD_DEF, FLD_MAIN, FLD_FORMULA, FLD_VIRT, FLD_SYS)
  select gen_id(FLD_ID, 1), O.OBJ_ID, 'USR_ID', T.FLDTYPE_ID, 0, 1, 'Код', '', 0, '', 0, 1
  from OBJ O, FLDTYPE T where O.OBJ_TABLE = 'USR' and T.FLDTYPE_NAME = 'pk';
insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, FLD_CAPT, FLD_DEF, FLD_MAIN, FLD_FORMULA, FLD_VIRT, FLD_SYS)
  select gen_id(FLD_ID, 1), O.OBJ_ID, 'USR_LOGIN', T.FLDTYPE_ID, 31, 1, 'Логин', '', 0, '', 0, 1
  from OBJ O, FLDTYPE T where O.OBJ_TABLE = 'USR' and T.FLDTYPE_NAME = 'string';
insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, FLD_CAPT, FLD_DEF, FLD_MAIN, FLD_FORMULA, FLD_VIRT, FLD_SYS)
  select gen_id(FLD_ID, 1), O.OBJ_ID, 'USR_NAME', T.FLDTYPE_ID, 100, 0, 'Имя', '', 1, '', 0, 1
  from OBJ O, FLDTYPE T where O.OBJ_TABLE = 'USR' and T.FLDTYPE_NAME = 'string';
