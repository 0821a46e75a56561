#pragma once

// What the import tests share: files written into the scratch directory
// (CSV bytes, workbooks through libxlsxwriter), and a session on a copy of
// a small demo database with its catalogue loaded.

#include "TestDatabase.h"
#include "Variant.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Writes the bytes to a new file of the scratch directory and gives its path.
QString WriteFile(const QString& name, const QByteArray& bytes);

// One cell of a workbook written by a test.
struct TXlsxCellSpec {
    enum class TKind { Blank, Text, Number, Date, Flag, Formula } Kind = TKind::Blank;  // {}: a blank cell
    QString Text = {};  // Text; Formula: the formula ("=B2*2")
    double Number = 0;  // Number; Formula: its stored value
    QDate Date = {};
    bool Flag = false;
};
TXlsxCellSpec XText(const QString& text);
TXlsxCellSpec XNumber(double value);
TXlsxCellSpec XDate(const QDate& date);
TXlsxCellSpec XFlag(bool value);
TXlsxCellSpec XFormula(const QString& formula, double stored);

struct TXlsxSheetSpec {
    QString Name;
    std::vector<std::vector<TXlsxCellSpec>> Rows;
    QStringList Merged = {};  // "A1:B1"
};
// Writes a workbook with libxlsxwriter and gives its path.
QString WriteWorkbook(const QString& name, const std::vector<TXlsxSheetSpec>& sheets);

// A demo database of 40 order lines, made once per test binary.
QString DemoTemplate();

// A session on a fresh copy of the demo with its catalogue loaded.
class ImportTest : public SessionTest {
protected:
    void OpenDatabase() override;
};
