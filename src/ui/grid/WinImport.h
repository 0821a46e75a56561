#pragma once

// The window "Импорт: <object>": a CSV file or an Excel sheet shown in its
// first rows, its columns mapped to the object's fields, the mode and the
// field records are found by, then "Проверить" (everything run and rolled
// back, refused lines listed) and "Загрузить" (all or nothing, after a
// question that says what it writes). Both show progress with "Отмена".

#include "Import.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TObj;

class TWinImport : public QDialog {
public:
    // Opens the file (an error when it cannot be read as an import file).
    TWinImport(TObj& AObj, const QString& AFileName, QWidget* AParent);
    ~TWinImport() override;

    // Called after a load wrote rows.
    std::function<void()> OnLoaded;

    // The import as the window has set it up (for tests).
    const TImport& Import() const { return *FImport; }

    // Rows shown in the preview.
    static constexpr int PreviewRows = 20;

private:
    void CreateWidgets();
    // Reads the file again with the options chosen; the mapping is proposed
    // anew for its headings.
    void OpenFile(const TImportFileOptions& AOptions);
    void ShowFileOptions();
    void ShowPreview();
    void ShowMapping();
    void ShowMode();
    // The problems of the mapping, and the buttons they allow.
    void ShowProblems();
    void FileOptionChanged();
    void FieldChosen(int AColumn);
    void LinkByChosen(int AColumn);
    void ModeChosen();
    void KeyChosen();
    void Changed();

    // Runs a check or a load with the progress window; the result is shown.
    TImportResult RunWithProgress(bool AWrite);
    void ShowResult(const TImportResult& AResult, const QString& AHead);
    void CheckClick();
    void LoadClick();

    TObj& FObj;
    QString FFileName;
    std::vector<TFld*> FFields;     // the mappable fields, as the combos list them
    std::vector<TFld*> FKeyFields;  // the fields records may be found by
    std::unique_ptr<TImportFile> FFile;
    std::unique_ptr<TImport> FImport;
    // The last check, while nothing was changed after it.
    std::optional<TImportResult> FChecked;
    bool FShowing = false;  // combos being filled: their signals are ignored

    QPointer<QLabel> lbFile;
    QPointer<QLabel> lbSeparator, lbEncoding, lbSheet;
    QPointer<QComboBox> cbSeparator, cbEncoding, cbSheet;
    QPointer<QTableWidget> tvPreview;
    QPointer<QTableWidget> tvMapping;
    QPointer<QLabel> lbProblems;
    QPointer<QComboBox> cbMode, cbKey;
    QPointer<QLabel> lbKey;
    QPointer<QPushButton> btCheck, btLoad, btClose;
    QPointer<QLabel> lbResult;
    QPointer<QListWidget> lsRefusals;
};
