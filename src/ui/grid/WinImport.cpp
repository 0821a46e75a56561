/*
 * Runs the import dialog that loads one object's records from a CSV file or a workbook. The dialog
 * holds a TImportFile and a TImport built on it, and its combos write straight into that TImport.
 * The file options reopen both, the mapping combos set Columns, and the mode and key combos set
 * Mode and KeyFld. Every change goes through Changed, which drops the last check and redoes the
 * mapping problems. FShowing is raised while the Show methods fill the widgets, so the handlers
 * ignore the signals those fills emit. Load needs a finished check with no refused rows and the
 * user's confirmation, and it runs the check itself when there is none.
 */
#include "WinImport.h"

#include "Error.h"
#include "ImportValue.h"
#include "Obj.h"
#include "Toolkit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QScreen>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// This is the first item of every field combo, so a combo index i above 0 stands for FFields[i -
// 1].
const QString NotLoaded = "(не загружать)";
// The order of cbMode's items; ShowMode and ModeChosen convert between combo index and mode
// through this array.
const TImportMode Modes[] = {TImportMode::Add, TImportMode::Update, TImportMode::Upsert};

// A label for the widget, which is named by the label's text without its colon.
QLabel* Caption(const QString& AText, QWidget* ABuddy, QWidget* AParent)
{
    auto* label = new QLabel(AText, AParent);
    label->setBuddy(ABuddy);
    // For example, a text of "&Sheet:" gives the accessible name "Sheet".
    QString name = AText;
    name.remove('&');
    if (name.endsWith(':'))
        name.chop(1);
    ABuddy->setAccessibleName(name);
    return label;
}

QPushButton* Button(const QString& AText, QWidget* AParent)
{
    auto* button = new QPushButton(AText, AParent);
    button->setAccessibleName(AText);
    // A button that is not auto-default does not become the dialog's default when it gets focus,
    // so Enter does not press it.
    button->setAutoDefault(false);
    return button;
}

QString FieldText(const TFld& AFld) { return FieldCaption(AFld); }

}  // namespace

TWinImport::TWinImport(TObj& AObj, const QString& AFileName, QWidget* AParent)
    : QDialog(AParent), FObj(AObj), FFileName(AFileName)
{
    setWindowTitle("Импорт: " + AObj.Capt);
    setAccessibleName(windowTitle());
    FFields = TImport::MappableFields(AObj);
    // Only fields that are neither links nor booleans can find records; they fill cbKey in this
    // order, so a cbKey index is an FKeyFields index.
    for (TFld* fld : FFields)
        if (fld->FldType != ftFK && fld->FldType != ftBoolean)
            FKeyFields.push_back(fld);
    CreateWidgets();
    // Must follow CreateWidgets, since it fills the widgets, and precede the KeyFld choice below,
    // since FImport only exists once the file is open.
    OpenFile({});
    // The field records are found by when updating: the main field, which
    // names them.
    if (TFld* main = AObj.FldList->GetMainFld(false);
        main && std::find(FKeyFields.begin(), FKeyFields.end(), main) != FKeyFields.end())
        FImport->KeyFld = main;
    ShowMode();
    ShowProblems();
    // As large as the rows need, within the screen, over the grid's window.
    const QRect screen = (AParent ? AParent->screen() : this->screen())->availableGeometry();
    // For example, on an available area of 1366 by 728 the dialog becomes 900 by 668.
    resize(std::min(900, screen.width() - 40), std::min(760, screen.height() - 60));
    CenterForm(AParent, this);
}

TWinImport::~TWinImport() = default;

void TWinImport::CreateWidgets()
{
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    lbFile = new QLabel(this);
    lbFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(Caption("Файл:", lbFile, this));
    top->addWidget(lbFile, 1);
    cbSeparator = new QComboBox(this);
    cbSeparator->addItem(";", QChar(';'));
    cbSeparator->addItem(",", QChar(','));
    cbSeparator->addItem("Табуляция", QChar('\t'));
    top->addWidget(lbSeparator = Caption("Разделитель:", cbSeparator, this));
    top->addWidget(cbSeparator);
    cbEncoding = new QComboBox(this);
    cbEncoding->addItem(CsvEncodingName(TCsvEncoding::Utf8), int(TCsvEncoding::Utf8));
    cbEncoding->addItem(CsvEncodingName(TCsvEncoding::Cp1251), int(TCsvEncoding::Cp1251));
    top->addWidget(lbEncoding = Caption("Кодировка:", cbEncoding, this));
    top->addWidget(cbEncoding);
    cbSheet = new QComboBox(this);
    cbSheet->setMinimumContentsLength(12);
    top->addWidget(lbSheet = Caption("Лист:", cbSheet, this));
    top->addWidget(cbSheet);
    layout->addLayout(top);
    // All three combos share one handler; it reads only the ones that apply to the current file
    // type.
    for (QComboBox* combo : {cbSeparator.data(), cbEncoding.data(), cbSheet.data()})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { FileOptionChanged(); }); });

    tvPreview = new QTableWidget(this);
    tvPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPreview->verticalHeader()->setDefaultSectionSize(tvPreview->fontMetrics().height() + 6);
    layout->addWidget(Caption("Первые строки файла:", tvPreview, this));
    layout->addWidget(tvPreview, 3);

    tvMapping = new QTableWidget(0, 3, this);
    tvMapping->setHorizontalHeaderLabels({"Столбец файла", "Поле объекта", "Ссылка по"});
    tvMapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvMapping->setSelectionMode(QAbstractItemView::NoSelection);
    tvMapping->verticalHeader()->hide();
    tvMapping->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(Caption("Сопоставление столбцов:", tvMapping, this));
    layout->addWidget(tvMapping, 3);

    lbProblems = new QLabel(this);
    lbProblems->setAccessibleName("Ошибки сопоставления");
    lbProblems->setStyleSheet("color: red");
    lbProblems->setWordWrap(true);
    layout->addWidget(lbProblems);

    auto* mode = new QHBoxLayout;
    cbMode = new QComboBox(this);
    for (TImportMode m : Modes)
        cbMode->addItem(ImportModeName(m));
    mode->addWidget(Caption("Режим:", cbMode, this));
    mode->addWidget(cbMode);
    cbKey = new QComboBox(this);
    for (TFld* fld : FKeyFields)
        cbKey->addItem(FieldText(*fld));
    mode->addSpacing(16);
    mode->addWidget(lbKey = Caption("Искать по:", cbKey, this));
    mode->addWidget(cbKey);
    mode->addStretch(1);
    layout->addLayout(mode);
    connect(cbMode, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { ModeChosen(); }); });
    connect(cbKey, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { KeyChosen(); }); });

    auto* buttons = new QHBoxLayout;
    btCheck = Button("Проверить", this);
    btLoad = Button("Загрузить", this);
    btClose = Button("Закрыть", this);
    buttons->addWidget(btCheck);
    buttons->addWidget(btLoad);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    connect(btCheck, &QPushButton::clicked, this, [this] { Guard([this] { CheckClick(); }); });
    connect(btLoad, &QPushButton::clicked, this, [this] { Guard([this] { LoadClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);

    lbResult = new QLabel(this);
    lbResult->setAccessibleName("Итог");
    lbResult->setWordWrap(true);
    layout->addWidget(lbResult);
    lsRefusals = new QListWidget(this);
    layout->addWidget(Caption("Строки с отказом и не найденные ссылки:", lsRefusals, this));
    layout->addWidget(lsRefusals, 2);
}

void TWinImport::OpenFile(const TImportFileOptions& AOptions)
{
    auto file = std::make_unique<TImportFile>(FFileName, AOptions);
    auto import = std::make_unique<TImport>(FObj, *file);
    // The preview reads the first rows: a file broken there is refused now.
    import->Preview(PreviewRows);
    // Mode and key carry over from the previous file; on the first open there is none, and the new
    // import keeps its own values.
    if (FImport) {
        import->Mode = FImport->Mode;
        import->KeyFld = FImport->KeyFld;
    }
    // The import is replaced before the file, so the old import is gone before the old file it was
    // built on.
    FImport = std::move(import);
    FFile = std::move(file);
    // A check made on the previous file no longer applies.
    FChecked.reset();
    ShowFileOptions();
    ShowPreview();
    ShowMapping();
}

void TWinImport::ShowFileOptions()
{
    FShowing = true;
    const bool workbook = FFile->IsWorkbook();
    lbFile->setText(QFileInfo(FFileName).fileName());
    lbFile->setToolTip(FFileName);
    for (QWidget* w : {static_cast<QWidget*>(lbSeparator), static_cast<QWidget*>(cbSeparator),
                       static_cast<QWidget*>(lbEncoding), static_cast<QWidget*>(cbEncoding)})
        w->setVisible(!workbook);
    lbSheet->setVisible(workbook);
    cbSheet->setVisible(workbook);
    if (workbook) {
        cbSheet->clear();
        cbSheet->addItems(FFile->SheetNames());
        cbSheet->setCurrentText(FFile->Sheet());
    } else {
        // A separator or encoding not among the items makes findData return -1, and the combo then
        // shows no selection.
        cbSeparator->setCurrentIndex(cbSeparator->findData(FFile->Dialect().Separator));
        cbEncoding->setCurrentIndex(cbEncoding->findData(int(FFile->Dialect().Encoding)));
    }
    FShowing = false;
}

void TWinImport::ShowPreview()
{
    // The first returned row labels the columns and the rest fill the table. The table is as wide
    // as the longest row, and shorter rows leave their last cells empty.
    const std::vector<QStringList> rows = FImport->Preview(PreviewRows);
    int columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(row.size()));
    tvPreview->clear();
    tvPreview->setColumnCount(columns);
    tvPreview->setRowCount(int(rows.size()) - 1);
    tvPreview->setHorizontalHeaderLabels(rows.front());
    for (int r = 1; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[r].size()); ++c)
            tvPreview->setItem(r - 1, c, new QTableWidgetItem(rows[r][c]));
    tvPreview->resizeColumnsToContents();
    for (int c = 0; c < columns; ++c)
        tvPreview->setColumnWidth(c, std::min(tvPreview->columnWidth(c), 240));
}

void TWinImport::ShowMapping()
{
    FShowing = true;
    const QStringList& headers = FFile->Headers();
    // The combos of the file read before go at once, not later with the rows.
    for (int r = 0; r < tvMapping->rowCount(); ++r)
        for (int c = 1; c <= 2; ++c)
            if (QWidget* w = tvMapping->cellWidget(r, c)) {
                tvMapping->removeCellWidget(r, c);
                delete w;
            }
    // Emptying first drops the items of the previous file before the new file's rows are made.
    tvMapping->setRowCount(0);
    tvMapping->setRowCount(int(headers.size()));
    for (int c = 0; c < int(headers.size()); ++c) {
        tvMapping->setItem(c, 0, new QTableWidgetItem(headers[c]));
        auto* field = new QComboBox(tvMapping);
        field->setAccessibleName(headers[c]);
        field->addItem(NotLoaded);
        for (TFld* fld : FFields)
            field->addItem(FieldText(*fld));
        const TImportColumn& column = FImport->Columns[c];
        const auto at = std::find(FFields.begin(), FFields.end(), column.Fld);
        // For example, a column mapped to FFields[2] selects item 3; a null field, or one not in
        // FFields, selects NotLoaded.
        field->setCurrentIndex(column.Fld && at != FFields.end() ? int(at - FFields.begin()) + 1 : 0);
        tvMapping->setCellWidget(c, 1, field);
        // c is both the table row and the index into FImport->Columns, one per header of the file.
        connect(field, &QComboBox::currentIndexChanged, this, [this, c] { Guard([this, c] { FieldChosen(c); }); });

        auto* by = new QComboBox(tvMapping);
        by->setAccessibleName("Ссылка по: " + headers[c]);
        by->addItems({"по тексту", "по ключу"});
        by->setCurrentIndex(column.LinkBy == TLinkBy::Key ? 1 : 0);
        by->setEnabled(column.Fld && column.Fld->FldType == ftFK);
        tvMapping->setCellWidget(c, 2, by);
        connect(by, &QComboBox::currentIndexChanged, this, [this, c] { Guard([this, c] { LinkByChosen(c); }); });
    }
    FShowing = false;
}

void TWinImport::ShowMode()
{
    FShowing = true;
    // The mode's position in Modes is its combo index.
    cbMode->setCurrentIndex(int(std::find(std::begin(Modes), std::end(Modes), FImport->Mode) - std::begin(Modes)));
    const auto key = std::find(FKeyFields.begin(), FKeyFields.end(), FImport->KeyFld);
    // A key that is not among FKeyFields, or none at all, leaves cbKey with no selection.
    cbKey->setCurrentIndex(key == FKeyFields.end() ? -1 : int(key - FKeyFields.begin()));
    // The key only matters when existing records are looked up, so it is disabled in Add mode.
    const bool byKey = FImport->Mode != TImportMode::Add;
    lbKey->setEnabled(byKey);
    cbKey->setEnabled(byKey);
    FShowing = false;
}

void TWinImport::ShowProblems()
{
    const QStringList problems = FImport->MappingProblems();
    lbProblems->setText(problems.join('\n'));
    lbProblems->setVisible(!problems.isEmpty());
    // Checking and loading stay disabled while the mapping has problems.
    btCheck->setEnabled(problems.isEmpty());
    btLoad->setEnabled(problems.isEmpty());
}

void TWinImport::FileOptionChanged()
{
    if (FShowing)
        return;
    // Only the options for the current file type are filled; the rest keep their value-initialized
    // state.
    TImportFileOptions options;
    if (FFile->IsWorkbook())
        options.Sheet = cbSheet->currentText();
    else {
        options.Separator = cbSeparator->currentData().toChar();
        options.Encoding = TCsvEncoding(cbEncoding->currentData().toInt());
    }
    try {
        OpenFile(options);
    } catch (...) {
        ShowFileOptions();  // the combos back to the file still shown
        // The error goes on to the caller after the combos are put back.
        throw;
    }
    // Only reached when the reopen succeeded.
    Changed();
}

void TWinImport::FieldChosen(int AColumn)
{
    if (FShowing)
        return;
    auto* field = static_cast<QComboBox*>(tvMapping->cellWidget(AColumn, 1));
    const int index = field->currentIndex();
    TImportColumn& column = FImport->Columns[AColumn];
    // Item 0 is NotLoaded, which leaves the column unmapped.
    column.Fld = index > 0 ? FFields[index - 1] : nullptr;
    // Leaving a link field disables the link-by combo but keeps the column's LinkBy as it was.
    tvMapping->cellWidget(AColumn, 2)->setEnabled(column.Fld && column.Fld->FldType == ftFK);
    Changed();
}

void TWinImport::LinkByChosen(int AColumn)
{
    if (FShowing)
        return;
    auto* by = static_cast<QComboBox*>(tvMapping->cellWidget(AColumn, 2));
    // The second item means by key; any other choice links by the main text.
    FImport->Columns[AColumn].LinkBy = by->currentIndex() == 1 ? TLinkBy::Key : TLinkBy::MainText;
    Changed();
}

void TWinImport::ModeChosen()
{
    if (FShowing)
        return;
    // An empty selection (-1) is taken as the first mode.
    FImport->Mode = Modes[std::max(0, cbMode->currentIndex())];
    // Refreshes the key combo's enabled state for the new mode.
    ShowMode();
    Changed();
}

void TWinImport::KeyChosen()
{
    if (FShowing)
        return;
    const int index = cbKey->currentIndex();
    // No selection leaves the import without a key field.
    FImport->KeyFld = index >= 0 ? FKeyFields[index] : nullptr;
    Changed();
}

void TWinImport::Changed()
{
    // Any change discards the last check, so Load has to run a fresh one.
    FChecked.reset();
    lbResult->clear();
    lsRefusals->clear();
    ShowProblems();
}

TImportResult TWinImport::RunWithProgress(bool AWrite)
{
    QProgressDialog progress(this);
    progress.setWindowTitle(AWrite ? "Загрузка" : "Проверка");
    const QString done = AWrite ? "Загружено строк: %1" : "Проверено строк: %1";
    progress.setLabelText(done.arg(0));
    progress.setCancelButtonText("Отмена");
    progress.setWindowModality(Qt::WindowModal);
    // Without these, reaching the maximum would reset and hide the dialog before the run returns;
    // it is closed explicitly below instead.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // The bar shows thousandths of the file read; for example, 3 MB read of 12 MB gives 250, and a
    // zero size stays at 0.
    progress.setRange(0, 1000);
    progress.setMinimumDuration(0);
    progress.show();
    // The callback captures the progress dialog by reference, so it is valid only during the Load
    // or Check call below.
    const TImportProgressFn report = [&](const TImportProgress& p) {
        progress.setLabelText(done.arg(p.Rows));
        progress.setValue(p.Size > 0 ? int(p.Position * 1000 / p.Size) : 0);
        // Processing events keeps the dialog painted and lets a click on Cancel register;
        // returning false asks the run to stop.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    TImportResult result = AWrite ? FImport->Load(report) : FImport->Check(report);
    progress.close();
    return result;
}

void TWinImport::ShowResult(const TImportResult& AResult, const QString& AHead)
{
    lbResult->setText(AHead + QString(" Проверено строк: %1. Будет добавлено: %2, обновлено: %3, отказано: %4.")
                                  .arg(AResult.Rows)
                                  .arg(AResult.Added)
                                  .arg(AResult.Updated)
                                  .arg(AResult.Refused));
    lsRefusals->clear();
    for (const TImportRefusal& refusal : AResult.Refusals)
        lsRefusals->addItem(QString("Строка %1: %2").arg(refusal.Line).arg(refusal.Reason));
    // Refusals can list fewer rows than Refused; for example, 120 refused with 100 listed adds one
    // line for the other 20.
    if (AResult.Refused > qint64(AResult.Refusals.size()))
        lsRefusals->addItem(QString("… и ещё строк с отказом: %1").arg(AResult.Refused - qint64(AResult.Refusals.size())));
    for (const QString& line : AResult.Unmatched)
        lsRefusals->addItem("Не найдены записи для текстов: " + line);
}

void TWinImport::CheckClick()
{
    // Clearing first means a cancelled check leaves FChecked empty.
    Changed();
    const TImportResult result = RunWithProgress(false);
    if (result.Cancelled) {
        lbResult->setText(QString("Проверка отменена: проверено строк: %1.").arg(result.Rows));
        return;
    }
    ShowResult(result, "Проверка закончена.");
    // A finished check is kept even when it refused rows; LoadClick looks at the count.
    FChecked = result;
}

void TWinImport::LoadClick()
{
    // With no stored check, one is run now; if it is cancelled, FChecked stays empty and nothing
    // loads.
    if (!FChecked) {
        CheckClick();
        if (!FChecked)
            return;
    }
    const TImportResult checked = *FChecked;
    // Any refused row in the check stops the whole load before anything is written.
    if (checked.Refused > 0) {
        MessageDlgAt(QString("Ничего не записано: отказано строк: %1. Исправьте их в файле и повторите.")
                         .arg(checked.Refused),
                     mtWarning, mbOK, btLoad);
        return;
    }
    if (MessageDlgAt(QString("Загрузить в «%1» строк: %2?\rБудет добавлено записей: %3, обновлено: %4.")
                         .arg(FObj.Capt)
                         .arg(checked.Rows)
                         .arg(checked.Added)
                         .arg(checked.Updated),
                     mtConfirmation, mbYes | mbNo, btLoad) != mrYes)
        return;
    // After writing, or after a failed write, the stored check no longer describes the data, so it
    // is dropped.
    FChecked.reset();
    const TImportResult result = RunWithProgress(true);
    if (result.Written) {
        lbResult->setText(QString("Загружено. Добавлено: %1, обновлено: %2.").arg(result.Added).arg(result.Updated));
        lsRefusals->clear();
        // OnLoaded runs before the final message box.
        if (OnLoaded)
            OnLoaded();
        MessageDlgAt(QString("Загружено. Добавлено: %1, обновлено: %2.").arg(result.Added).arg(result.Updated),
                     mtInformation, mbOK, btLoad);
        return;
    }
    if (result.Cancelled) {
        lbResult->setText("Загрузка отменена, ничего не записано.");
        MessageDlgAt("Загрузка отменена, ничего не записано.", mtInformation, mbOK, btLoad);
        return;
    }
    // Neither written nor cancelled: rows were refused while writing, and the result shows which.
    ShowResult(result, "Ничего не записано.");
    MessageDlgAt(QString("Ничего не записано: при загрузке отказано строк: %1.").arg(result.Refused), mtWarning, mbOK,
                 btLoad);
}
