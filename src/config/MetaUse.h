#pragma once

// What a delete in the configurator breaks or takes along, found before it
// runs: the formulas, filter conditions and summing fields that still use a
// field or a link refuse the delete with a message naming them; the grid
// columns and card controls on a field go with it; the rows of a table and
// the values of a column are counted for the question.

#include <QString>
#include <QStringList>

class TFld;
class TObj;
class TObjLink;

// Each raises an error naming the first user found. Users inside AGoingObj
// do not count: they go with it.
void CheckFldUnused(const TFld* AFld, const TObj* AGoingObj = nullptr);
void CheckLinkUnused(const TObjLink* ALink, const TObj* AGoingObj = nullptr);
void CheckObjUnused(const TObj* AObj);

// What a delete destroys, in numbers.
struct TDeleteCount {
    QString Name;            // ORDLINE or ORD.ORD_NOTE: what the developer types to confirm
    QString What;            // "Таблица ORDLINE: будет удалено 100 000 строк"
    qint64 Data = 0;         // rows of the table, or values in the column
    int GridColumns = 0;     // columns of other grid definitions removed with a field
    int CardControls = 0;    // controls of other cards removed with a field
    QStringList Statements;  // the schema statements the delete runs
};
TDeleteCount CountObjDelete(const TObj* AObj);
TDeleteCount CountFldDelete(const TFld* AFld);

// Removes every grid column and card control on the field, with the nodes
// under them, closing the gaps in the nested sets; not committed. Gives how
// many nodes went.
int RemoveFldFromViews(const TFld* AFld);
