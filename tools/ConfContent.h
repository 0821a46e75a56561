#pragma once

// The catalogue content the configurator opens, made through the system's
// own operations:
//
// - the code tables FLDTYPE and FKRULE described as system reference books
//   (key and name, each with its key sequence; a field type is read by its
//   caption, FLDTYPE_CAPT, which a database made before it gets), beside the
//   self-described OBJ, FLD, DEP, TBL, CARD, DETBOOK;
// - the catalogue columns FLD.FLDTYPE_ID, DEP.FKRULE_ID, FLD.DEP_ID_AGR and
//   FLD.FLD_ID_AGR described as links over the foreign keys the catalogue
//   scripts made, so that grids show names and cards pick records; the
//   virtual fields the field and link cards work with, typed as links where
//   they pick a record;
// - grid definitions: "Obj" on OBJ, "Fld" under OBJ, "ChildLink" and
//   "ParentLink" on DEP under FLD_ID_PAR and FLD_ID_CHI, "Tbl" under DEP and
//   under OBJ, "Card" and "DetBook" under OBJ, the pickers "AgrLink" (DEP)
//   and "AgrFld" (FLD), and the pickers of field types and delete rules;
// - the cards "Obj", "Fld", "ChildObj", "Tbl", "Card", "DetBook" with every
//   editor their record editors work with;
// - the always-on filters "AgrLink" (the links of one parent field) and
//   "AgrFld" (conditions "Obj" and "Type") of the two summing pickers.
//
// The builder adds what a database lacks and leaves what it has alone: an
// object is found by its table, a field by its object and name, a link by
// its child field, a grid by its object, link and name, a card by its object
// and name, a filter by its object, grid and name. A second run adds nothing.

#include <QString>
#include <QStringList>

// What a run added, by kind; empty lists when it added nothing.
struct TConfContentReport {
    QStringList Columns;    // "FLDTYPE.FLDTYPE_CAPT": catalogue columns added
    QStringList Objects;    // tables described anew
    QStringList Fields;     // fields added to objects described before, or typed as links
    QStringList Links;      // "FLD.FLDTYPE_ID → FLDTYPE"
    QStringList Sequences;  // key sequences of the described code tables
    QStringList Grids;      // "DEP «ChildLink» (FLD_ID_PAR)"
    QStringList Cards;      // "FLD «Fld»"
    QStringList Filters;    // "DEP «AgrLink»"
    QStringList TypeCaptions;  // grids made earlier that show field types by their captions now
    QStringList Triggers;   // "ORD.ORD_SUM": aggregate triggers made anew, their totals set right
    QStringList Totals;     // "ORD.ORD_SUM (записей: 3)": totals set right under current triggers
    bool HistTable = false; // the history table HIST was made
    bool ViewTable = false; // the table of saved views GRIDVIEW was made
    QStringList HistTriggers;  // "ORD_HIST": history triggers made anew
    QStringList EventTriggers;  // "ORD_EVT": triggers that tell other users of changes, made anew

    bool Empty() const;
    // One line: "добавлено: объекты FKRULE, FLDTYPE; связи ...", or that
    // nothing was missing.
    QString Summary() const;
};

// The sequences the content creates beside those of the catalogue scripts:
// the key sequences of the code tables.
QStringList ConfContentSequences();

// Adds what is missing to the catalogue of the connected session (ObjList
// loaded); everything is committed, and ObjList is loaded again when the
// description of objects, fields or links changed. On failure nothing of
// the failed step stays and the error passes on.
TConfContentReport BuildConfContent();

// Creates a new database holding the catalogue and this content. On any
// failure the half-made database is dropped again and the error passes on.
void CreateConfiguredDatabase(const QString& name, const QString& user, const QString& password);

// Brings the content of an existing database up to date.
TConfContentReport UpgradeDatabase(const QString& name, const QString& user, const QString& password);
