#pragma once

// "Корзина": the deleted records of an object that keeps history, newest
// first, with who deleted them and when, and under each the records that
// went with it through cascading links. "Восстановить" puts the chosen record
// back with its details. The window reads everything when it opens and keeps
// no pointer into the catalogue.

#include "HistoryRestore.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class TObj;

class TWinRecycle : public QDialog {
public:
    TWinRecycle(QWidget* AParent, const TObj& AObj);

    QTreeWidget* vt;
    QPushButton* btRestore;
    int RestoredId = 0;  // the key of the record last put back

private:
    void Fill();
    void RestoreClick();

    int FObjId;
    std::vector<TDeletedRecord> FRecords;  // in the order of the top items
};

// Shows the object's recycle bin modally; the key of the record last put
// back, 0 when none was.
int ShowRecycleBin(QWidget* AParent, const TObj& AObj);
