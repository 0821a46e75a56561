/*
 * Asks the developer before a configurator delete. The dialog text is built from the question and
 * the counts in a TDeleteCount. When rows or values would be lost, Delete stays disabled until the
 * table or column name is typed. The statements that will run sit in a hidden read-only box that a
 * toggle button shows. ConfirmDestructiveDelete asks the usual short question when nothing beyond
 * the record goes, and otherwise shows this dialog modally.
 */
#include "DeleteDialog.h"

#include "Format.h"
#include "Toolkit.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDeleteDialog::TDeleteDialog(QWidget* AParent, const QString& AQuestion, const TDeleteCount& ACount,
                             const QString& ABackupNote)
    : QDialog(AParent), FName(ACount.Name)
{
    setWindowTitle("Удаление");
    auto* layout = new QVBoxLayout(this);
    QStringList lines{AQuestion};
    if (!ACount.What.isEmpty())
        lines << ACount.What + ".";
    QStringList along;
    // Example: GridColumns 3 and CardControls 0 give "Вместе с полем удаляются его столбцы таблиц
    // (3)."
    if (ACount.GridColumns)
        along << Format("столбцы таблиц (%d)", {ACount.GridColumns});
    if (ACount.CardControls)
        along << Format("элементы карточек (%d)", {ACount.CardControls});
    if (!along.isEmpty())
        lines << "Вместе с полем удаляются его " + along.join(" и ") + ".";
    if (!ABackupNote.isEmpty())
        lines << ABackupNote;
    lbText = new QLabel(lines.join("\n"), this);
    lbText->setWordWrap(true);
    lbText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbText);

    // The name field exists only when Data > 0, so edName stays null otherwise.
    if (ACount.Data > 0) {
        const QString prompt = Format("Чтобы подтвердить, введите %s:", {ACount.Name});
        auto* label = new QLabel(prompt, this);
        layout->addWidget(label);
        edName = new QLineEdit(this);
        edName->setAccessibleName(prompt);
        label->setBuddy(edName);
        layout->addWidget(edName);
    }

    // Each statement ends with a semicolon: {"A", "B"} gives "A;\nB;".
    edSql = new QPlainTextEdit(ACount.Statements.join(";\n") + ";", this);
    edSql->setReadOnly(true);
    edSql->setAccessibleName("SQL");
    edSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edSql->setVisible(false);
    layout->addWidget(edSql);

    auto* buttons = new QHBoxLayout;
    btSql = new QPushButton("Показать SQL", this);
    btSql->setCheckable(true);
    btSql->setAutoDefault(false);
    connect(btSql, &QPushButton::toggled, this, [this](bool on) {
        edSql->setVisible(on);
        btSql->setText(on ? "Скрыть SQL" : "Показать SQL");
        // The dialog is resized to fit as the SQL box is shown or hidden.
        adjustSize();
    });
    buttons->addWidget(btSql);
    buttons->addStretch();
    btDelete = new QPushButton("Удалить", this);
    btCancel = new QPushButton("Отмена", this);
    // Cancel is the default button, so Enter never deletes.
    btCancel->setDefault(true);
    buttons->addWidget(btDelete);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btDelete, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (edName) {
        btDelete->setEnabled(false);
        connect(edName, &QLineEdit::textChanged, this, [this](const QString& text) {
            // Trimmed and compared without case: "  goods.price " matches "GOODS.PRICE".
            btDelete->setEnabled(text.trimmed().compare(FName, Qt::CaseInsensitive) == 0);
        });
        edName->setFocus();
    }
    setMinimumWidth(420);
}

bool ConfirmDestructiveDelete(QWidget* AAt, const QString& AQuestion, const TDeleteCount& ACount,
                              const QString& ABackupNote)
{
    // When all three counts are zero, only the short question is asked; AQuestion and the backup
    // note are not shown.
    if (ACount.Data == 0 && ACount.GridColumns == 0 && ACount.CardControls == 0)
        return MessageDlgAt("Удалить запись?", mtConfirmation, mbYes | mbNo, AAt) == mrYes;
    // The dialog is parented to AAt's top-level window and centred on AAt.
    TDeleteDialog dialog(AAt ? AAt->window() : nullptr, AQuestion, ACount, ABackupNote);
    CenterForm(AAt, &dialog);
    return dialog.exec() == QDialog::Accepted;
}
