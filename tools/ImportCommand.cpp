/*
 * Runs the import command: the arguments become a TImportArgs, a tool session opens the database
 * and loads its catalogue, and the named object and the file are found. A TImport is built over
 * them, and its default column mapping is then changed by --map and --by-key. The mapping is
 * printed, and every row is checked before anything is written. Load runs only when the check
 * refused no row, --check is absent and --yes is given. The return value is the exit code: 1 when
 * rows were refused, 0 otherwise; every other failure is raised as Error.
 */
#include "ImportCommand.h"

#include "Error.h"
#include "Import.h"
#include "ImportValue.h"
#include "Obj.h"
#include "Session.h"
#include "ToolSession.h"

#include <QFileInfo>
#include <cstdio>

namespace {

// Writes the text as UTF-8 with no newline of its own, so each caller ends its text with "\n".
void Print(const QString& text) { std::fputs(text.toUtf8().constData(), stdout); }

// Defaults: user SYSDBA, mode Add, and both --check and --yes off; Maps and ByKey keep the order
// given, so a later --map on the same column wins.
struct TImportArgs {
    QString Database, Object, File;
    QString User = "SYSDBA", Password;
    TImportFileOptions FileOptions;
    TImportMode Mode = TImportMode::Add;
    QString Key;
    QStringList Maps;   // COLUMN=FIELD
    QStringList ByKey;  // link fields matched by key
    bool CheckOnly = false;
    bool Yes = false;
};

TImportArgs ParseArgs(const QStringList& args)
{
    TImportArgs a;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the option's value by advancing the loop index, so the value is never read again
        // as a positional argument; an option given last has no value and raises.
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw Error(QString("у параметра %1 нет значения (milentra-db --help)").arg(arg));
            return args[++i];
        };
        if (arg == "--user")
            a.User = value();
        else if (arg == "--password")
            a.Password = value();
        else if (arg == "--sheet")
            a.FileOptions.Sheet = value();
        else if (arg == "--separator") {
            const QString s = value();
            if (s != ";" && s != "," && s != "tab")
                throw Error(QString("разделитель должен быть ;, , или tab, а не \"%1\"").arg(s));
            // "tab" becomes '\t'; the other two accepted values are one character long, so their
            // first character is the separator.
            a.FileOptions.Separator = s == "tab" ? QChar('\t') : s[0];
        } else if (arg == "--encoding") {
            const QString e = value().toLower();
            if (e != "utf8" && e != "cp1251")
                throw Error(QString("кодировка должна быть utf8 или cp1251, а не \"%1\"").arg(e));
            a.FileOptions.Encoding = e == "utf8" ? TCsvEncoding::Utf8 : TCsvEncoding::Cp1251;
        } else if (arg == "--mode") {
            const QString m = value();
            if (m != "add" && m != "update" && m != "upsert")
                throw Error(QString("режим должен быть add, update или upsert, а не \"%1\"").arg(m));
            a.Mode = m == "add" ? TImportMode::Add : m == "update" ? TImportMode::Update : TImportMode::Upsert;
        } else if (arg == "--key")
            a.Key = value();
        else if (arg == "--map")
            a.Maps << value();
        else if (arg == "--by-key")
            a.ByKey << value();
        else if (arg == "--check")
            a.CheckOnly = true;
        else if (arg == "--yes")
            a.Yes = true;
        else if (arg.startsWith("--"))
            throw Error(QString("неизвестный параметр \"%1\"").arg(arg));
        else
            positional << arg;
    }
    // Options and positional arguments may come in any order, but exactly three positional ones
    // must remain, taken as database, object and file.
    if (positional.size() != 3)
        throw Error("нужны база данных, объект и файл: milentra-db import DATABASE OBJECT FILE (milentra-db --help)");
    a.Database = positional[0];
    a.Object = positional[1];
    a.File = positional[2];
    return a;
}

// The object by its table's name or its caption.
TObj& FindObject(const QString& name)
{
    // Every table name is tried, case-insensitively, before any caption, so a caption that equals
    // another object's table name never wins.
    for (const auto& obj : *ObjList)
        if (obj->Table.compare(name, Qt::CaseInsensitive) == 0)
            return *obj;
    for (const auto& obj : *ObjList)
        if (obj->Capt.compare(name, Qt::CaseInsensitive) == 0)
            return *obj;
    throw Error(QString("нет объекта \"%1\" (имя таблицы или подпись объекта)").arg(name));
}

TFld& FindField(const TObj& obj, const QString& name)
{
    // Turns the null that TImport::FindField returns for an unknown name into an Error naming the
    // object's caption.
    TFld* fld = TImport::FindField(obj, name);
    if (!fld)
        throw Error(QString("у объекта «%1» нет поля \"%2\"").arg(obj.Capt, name));
    return *fld;
}

// --map COLUMN=FIELD (an empty FIELD leaves the column out) and --by-key.
void ApplyMaps(TImport& import, const TImportArgs& a)
{
    const QStringList& headers = import.File().Headers();
    for (const QString& map : a.Maps) {
        // The last '=' splits the argument, so a header that contains '=' still works: "a=b=QTY"
        // maps column "a=b" to field QTY.
        const int eq = map.lastIndexOf('=');
        if (eq < 0)
            throw Error(QString("--map пишется как СТОЛБЕЦ=ПОЛЕ, а не \"%1\"").arg(map));
        const QString column = map.left(eq).trimmed(), field = map.mid(eq + 1).trimmed();
        // Headers are matched exactly after trimming, and the header's index also indexes
        // import.Columns, which follows the file's header order.
        const int c = int(headers.indexOf(column));
        if (c < 0)
            throw Error(QString("в файле нет столбца \"%1\" (столбцы: %2)").arg(column, headers.join(", ")));
        import.Columns[c].Fld = field.isEmpty() ? nullptr : &FindField(import.Obj(), field);
    }
    // Runs after every --map, so it sees the final mapping; each column mapped to the field is
    // switched to matching by key.
    for (const QString& name : a.ByKey) {
        const TFld& fld = FindField(import.Obj(), name);
        bool found = false;
        for (TImportColumn& c : import.Columns)
            if (c.Fld == &fld) {
                c.LinkBy = TLinkBy::Key;
                found = true;
            }
        // Raised when no column is mapped to the field or when the field is not a link (ftFK).
        if (!found || fld.FldType != ftFK)
            throw Error(QString("--by-key: поле \"%1\" не ссылка, сопоставленная столбцу файла").arg(name));
    }
}

void PrintMapping(const TImport& import)
{
    const TImportFile& file = import.File();
    if (file.IsWorkbook())
        Print(QString("Файл: %1, лист «%2»\n").arg(QFileInfo(file.FileName()).fileName(), file.Sheet()));
    else
        Print(QString("Файл: %1 (CSV, %2, разделитель: %3)\n")
                  .arg(QFileInfo(file.FileName()).fileName(), CsvEncodingName(file.Dialect().Encoding),
                       CsvSeparatorName(file.Dialect().Separator)));
    Print(QString("Объект: %1 (%2), режим: %3%4\n")
              .arg(import.Obj().Capt, import.Obj().Table, ImportModeName(import.Mode),
                   import.KeyFld ? QString(", поиск по полю \"%1\"").arg(FieldCaption(*import.KeyFld)) : QString()));
    Print("Сопоставление столбцов:\n");
    // One line per file column: "not loaded" when it has no field, else caption and field name,
    // plus the key marker only for link columns matched by key.
    for (size_t c = 0; c < import.Columns.size(); ++c) {
        const TImportColumn& col = import.Columns[c];
        const QString target = !col.Fld ? QString("не загружается")
                                        : QString("%1 (%2)%3").arg(FieldCaption(*col.Fld), col.Fld->Field,
                                                                    col.Fld->FldType == ftFK && col.LinkBy == TLinkBy::Key
                                                                        ? ", по ключу"
                                                                        : "");
        Print(QString("  «%1» -> %2\n").arg(file.Headers()[int(c)], target));
    }
}

void PrintRefusals(const TImportResult& r)
{
    for (const TImportRefusal& refusal : r.Refusals)
        Print(QString("Строка %1: %2\n").arg(refusal.Line).arg(refusal.Reason));
    // Refused can exceed the listed refusals; then the remainder is printed, e.g. 120 refused with
    // 100 listed prints 20 more.
    if (r.Refused > qint64(r.Refusals.size()))
        Print(QString("… и ещё строк с отказом: %1\n").arg(r.Refused - qint64(r.Refusals.size())));
    for (const QString& line : r.Unmatched)
        Print("Не найдены записи для текстов: " + line + "\n");
}

}  // namespace

int ImportCommand(const QStringList& args)
{
    const TImportArgs a = ParseArgs(args);
    // Opened before the object is looked up, since the session loads the catalogue that FindObject
    // searches; it stays open, as a local, through check and load.
    TToolSession session(a.Database, a.User, a.Password);
    TObj& obj = FindObject(a.Object);
    TImportFile file(a.File, a.FileOptions);
    // --sheet is rejected for a file that is not a workbook rather than ignored.
    if (!a.FileOptions.Sheet.isEmpty() && !file.IsWorkbook())
        throw Error(QString("--sheet: файл «%1» не книга Excel, листов у него нет").arg(QFileInfo(a.File).fileName()));
    TImport import(obj, file);
    import.Mode = a.Mode;
    if (!a.Key.isEmpty())
        import.KeyFld = &FindField(obj, a.Key);
    // Applied before printing and before MappingProblems, so both reflect the overrides.
    ApplyMaps(import, a);
    PrintMapping(import);
    // All mapping problems are joined into one Error, separated by spaces.
    if (const QStringList problems = import.MappingProblems(); !problems.isEmpty())
        throw Error(problems.join(' '));

    const TImportResult check = import.Check();
    PrintRefusals(check);
    Print(QString("Проверено строк: %1. Будет добавлено: %2, обновлено: %3, отказано: %4.\n")
              .arg(check.Rows)
              .arg(check.Added)
              .arg(check.Updated)
              .arg(check.Refused));
    // Any refusal ends the command with exit code 1, before --yes is considered.
    if (check.Refused > 0) {
        Print("Ничего не записано: исправьте строки с отказом и повторите.\n");
        return 1;
    }
    // --check takes precedence over --yes; only a run without both prints the hint, and both cases
    // exit 0.
    if (a.CheckOnly || !a.Yes) {
        if (!a.CheckOnly)
            Print("Ничего не записано. Чтобы загрузить, повторите с --yes.\n");
        return 0;
    }
    const TImportResult load = import.Load();
    // Load can still refuse rows; when it writes nothing its refusals are printed and the exit
    // code is 1.
    if (!load.Written) {
        PrintRefusals(load);
        Print("Ничего не записано: при загрузке отказано строк: " + QString::number(load.Refused) + ".\n");
        return 1;
    }
    Print(QString("Загружено. Добавлено: %1, обновлено: %2.\n").arg(load.Added).arg(load.Updated));
    return 0;
}
