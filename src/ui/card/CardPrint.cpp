/*
 * Turns a card into a print report and hooks it to the card's form. CardReport takes the form's
 * title, the session user and the current time. It then walks the attribute editors depth first,
 * turning each into a label and value pair. Last it adds one table for each detail grid whose
 * select is open. Printing and saving to PDF each build the report again when clicked, so both
 * show what the editors hold at that moment.
 */
#include "CardPrint.h"

#include "Ctrl.h"
#include "GridPrint.h"
#include "Locale.h"
#include "Session.h"
#include "Toolkit.h"
#include "WinCard.h"
#include "WinCtrl.h"
#include "WinTbl.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>

namespace {

// One key sequence serves both the menu item's shown shortcut and the window shortcut, so the two
// always agree.
const QKeySequence PrintKey(Qt::CTRL | Qt::Key_P);

// What the editor shows, as text.
QString ShownValue(const QWidget* widget)
{
    // Any other kind of editor gives an empty value.
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* check = qobject_cast<const QCheckBox*>(widget))
        return check->isChecked() ? "да" : "нет";
    // An unticked date prints as empty text, not as the date hidden behind the tick.
    if (auto* date = dynamic_cast<const TDateCheckEdit*>(widget))
        return date->Checked() ? date->Date().toString(FormatSettings.ShortDateFormat) : QString();
    return QString();
}

// The editors under the control, depth first: a tab's caption stands
// alone above its editors.
void AddFields(const TWinCtrl& AWinCtrl, TPrintReport& AReport)
{
    for (const auto& child : AWinCtrl) {
        if (child->Ctrl->CtrlType == ctTabSheet)
            AReport.Fields.emplace_back(child->Ctrl->Capt, QString());
        else if (child->LabelCtrl && child->WinControl)
            AReport.Fields.emplace_back(child->Ctrl->GetCapt(), ShownValue(child->WinControl));
        // The walk goes into every child, not only tabs, so nested editors follow their
        // container's entry.
        AddFields(*child, AReport);
    }
}

}  // namespace

TPrintReport CardReport(TWinCard& AWinCard)
{
    TPrintReport report;
    report.Caption = AWinCard.Form->windowTitle();
    report.User = UserName;
    report.When = QDateTime::currentDateTime();
    if (AWinCard.WinAtr && AWinCard.WinAtr->RootWinCtrl)
        AddFields(*AWinCard.WinAtr->RootWinCtrl, report);
    if (AWinCard.WinDetBook)
        for (int i = 0; i < AWinCard.WinDetBook->Count(); ++i) {
            auto* page = dynamic_cast<TWinDetTbl*>((*AWinCard.WinDetBook)[i]);
            if (!page || !page->WinTbl->IBSQLSelect->Open())
                continue;  // a new record's details are not read yet
            // Without a page control the table gets an empty title.
            const QString title = AWinCard.WinDetBook->pc ? AWinCard.WinDetBook->pc->tabText(i) : QString();
            report.Tables.push_back(GridTable(*page->WinTbl, title));
        }
    return report;
}

void PrintCardClick(TWinCard& AWinCard) { PreviewReport(CardReport(AWinCard), AWinCard.Form); }

void SaveCardPdfClick(TWinCard& AWinCard) { SaveReportPdfClick(CardReport(AWinCard), AWinCard.Form); }

void InstallCardPrint(TWinCard& AWinCard)
{
    // The menu and shortcut lambdas keep this raw pointer, so the card must live as long as its
    // form.
    TWinCard* card = &AWinCard;
    SetPopupMenu(AWinCard.Form, [card](QMenu& menu) {
        AddMenuItem(menu, "Печать…", [card] { PrintCardClick(*card); })->setShortcut(PrintKey);
        AddMenuItem(menu, "Сохранить в PDF…", [card] { SaveCardPdfClick(*card); });
    });
    auto* print = new QShortcut(PrintKey, AWinCard.Form);
    print->setContext(Qt::WindowShortcut);
    // Goes through Guard, so an error from printing shows in the error box instead of unwinding
    // through Qt.
    QObject::connect(print, &QShortcut::activated, AWinCard.Form, [card] { Guard([card] { PrintCardClick(*card); }); });
}
