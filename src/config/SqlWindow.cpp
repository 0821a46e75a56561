/*
 * Builds and shows a modal read-only dialog for SQL text: the constructor lays out an unwrapped
 * fixed-font editor above a right-aligned close button that accepts the dialog, and ShowSqlWindow
 * creates it on the stack, centres it and runs it until it is closed.
 */
#include "SqlWindow.h"

#include "Toolkit.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSqlWindow::TSqlWindow(QWidget* AParent, const QString& AText) : QDialog(AParent)
{
    setWindowTitle("SQL");
    auto* layout = new QVBoxLayout(this);
    // The look of the statements in the delete question.
    edSql = new QPlainTextEdit(AText, this);
    edSql->setReadOnly(true);
    edSql->setAccessibleName("SQL");
    edSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(edSql);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btClose = new QPushButton("Закрыть", this);
    btClose->setDefault(true);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 360);
}

void ShowSqlWindow(QWidget* AAt, const QString& AText)
{
    // The parent is AAt's top-level window, or none when AAt is null.
    TSqlWindow window(AAt ? AAt->window() : nullptr, AText);
    CenterForm(AAt, &window);
    window.exec();
}
