#pragma once

// The read-only window "SQL" a record editor opens from its card: the
// statements a save or a delete of the record would run.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TSqlWindow : public QDialog {
public:
    TSqlWindow(QWidget* AParent, const QString& AText);

    QPlainTextEdit* edSql;
    QPushButton* btClose;
};

// Shows the text in the window, modal, centred on AAt.
void ShowSqlWindow(QWidget* AAt, const QString& AText);
