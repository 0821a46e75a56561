#pragma once

// The question before a delete in the configurator that destroys more than a
// catalogue row: what goes, in numbers, the statements that will run, and,
// where rows or values would be lost, the name of the table or column typed
// by the developer to confirm.

#include "MetaUse.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDeleteDialog : public QDialog {
public:
    TDeleteDialog(QWidget* AParent, const QString& AQuestion, const TDeleteCount& ACount, const QString& ABackupNote);

    QLabel* lbText;
    QLineEdit* edName = nullptr;  // only where data would be lost
    QPushButton* btDelete;
    QPushButton* btCancel;
    QPushButton* btSql;
    QPlainTextEdit* edSql;

private:
    QString FName;
};

// Asks before the delete. Nothing beyond the record: the usual "Удалить
// запись?"; otherwise the dialog above. True when the developer confirmed.
bool ConfirmDestructiveDelete(QWidget* AAt, const QString& AQuestion, const TDeleteCount& ACount,
                              const QString& ABackupNote);
