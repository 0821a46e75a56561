// milentra-db: creates Milentra databases holding the catalogue, brings the
// configurator's content into databases made earlier, backs databases up and
// restores them, prints the statements a grid definition produces and
// computes formulas over numbers.

#include "Adopt.h"
#include "Backup.h"
#include "ConfContent.h"
#include "Demo.h"
#include "Error.h"
#include "Format.h"
#include "History.h"
#include "ImportCommand.h"
#include "IBDatabase.h"
#include "Locale.h"
#include "OPN.h"
#include "Obj.h"
#include "Schema.h"
#include "SchemaCheck.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"
#include "ToolSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// Printed by main: to stdout with exit code 0 for --help, -h or help, and to stderr with exit code
// 1 when no arguments are given at all. Error messages end with "(milentra-db --help)" to point
// here.
const char* const HelpText =
    "Использование:\n"
    "  milentra-db create PATH [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Создаёт новую базу данных с каталогом (кодировка UTF8, диалект 3)\n"
    "      и всем, что нужно конфигуратору: описанием справочников типов полей\n"
    "      и правил удаления, таблицами, карточками и фильтрами над каталогом.\n"
    "      PATH - путь к файлу (встроенный сервер) или host:/path (сервер Firebird).\n"
    "      Пользователь по умолчанию SYSDBA; пароль нужен для сервера.\n"
    "      Существующий файл не перезаписывается.\n"
    "  milentra-db create PATH --demo [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      То же и демонстрационная торговая фирма: справочники (города, валюты\n"
    "      с курсами, товары, сотрудники), около 20 000 клиентов, 25 000 заказов и\n"
    "      100 000 строк заказов, с таблицами, карточками и наборами деталей.\n"
    "      Вход в программу - пользователь demouser.\n"
    "  milentra-db upgrade PATH [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Добавляет в базу, созданную прежней версией, то, чего в ней не хватает\n"
    "      конфигуратору, и одной строкой сообщает, что добавлено. Имеющиеся\n"
    "      таблицы, карточки и фильтры не меняются. Устаревшие триггеры сумм\n"
    "      пересоздаются, а итоги, не равные сумме подчинённых записей,\n"
    "      пересчитываются в той же транзакции. Повторный запуск ничего\n"
    "      не добавляет.\n"
    "  milentra-db adopt PATH [--dry-run] [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Подключает имеющуюся базу Firebird 3: создаёт в ней каталог, если его\n"
    "      нет, и описывает каждую ещё не описанную таблицу с одностолбцовым целым\n"
    "      первичным ключом: столбцы становятся полями ближайшего типа, который\n"
    "      хранит все значения точно, внешние ключи между описанными таблицами -\n"
    "      связями с их правилами удаления; для ключа берётся последовательность\n"
    "      столбца identity или та, которую триггер перед вставкой присваивает\n"
    "      ключу, иначе создаётся новая. Каждая таблица\n"
    "      получает таблицу и карточку по умолчанию. Подписи берутся из описаний\n"
    "      (COMMENT ON), иначе из имён. Таблицы и столбцы, которые нельзя править\n"
    "      без потерь (без ключа, с составным или нецелым ключом, TIMESTAMP, BLOB,\n"
    "      числа с плавающей точкой и т. п.), не описываются и перечисляются с\n"
    "      причиной. Значения по умолчанию столбцов становятся значениями по\n"
    "      умолчанию полей, где клиент может их выразить, иначе об этом сказано.\n"
    "      Последовательность, отстающая от наибольшего ключа, не меняется:\n"
    "      сообщается, как её поправить. Таблицы, столбцы и строки базы не\n"
    "      меняются; повторный запуск описывает только новые таблицы. Если имя,\n"
    "      нужное каталогу, уже занято (таблица, представление, процедура,\n"
    "      домен, последовательность, ограничение, индекс), ничего не\n"
    "      делается; неудачный запуск возвращает базу в прежнее состояние.\n"
    "      --dry-run печатает план и ничего не меняет.\n"
    "  milentra-db check PATH [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Сравнивает каталог с таблицами базы и печатает по строке на каждое\n"
    "      расхождение (таблица.столбец: что не так): нет таблицы или столбца,\n"
    "      другой тип, длина или обязательность, нет первичного ключа,\n"
    "      последовательности или внешнего ключа, последовательность отстаёт от\n"
    "      наибольшего ключа, другое правило удаления, нет или устарел триггер\n"
    "      суммы, итог не равен сумме подчинённых записей, формула называет\n"
    "      несуществующее поле, строка каталога ссылается в никуда.\n"
    "      Код выхода 0, если расхождений нет, и 1, если есть.\n"
    "  milentra-db history DATABASE --prune-before ДАТА [--with-deleted] [--yes]\n"
    "      [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Удаляет историю записей, записанную раньше ДАТЫ (ГГГГ-ММ-ДД). Последнее\n"
    "      состояние удалённых записей (корзина) остаётся, если не указан\n"
    "      --with-deleted. Без --yes только печатает, сколько строк будет удалено,\n"
    "      и ничего не меняет; с --yes сначала делает резервную копию рядом с\n"
    "      базой (из неё историю можно вернуть), затем удаляет.\n"
    "  milentra-db backup DATABASE [FILE] [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Делает резервную копию базы средствами самого Firebird (как gbak),\n"
    "      печатает ход работы и в конце путь к копии. FILE по умолчанию лежит\n"
    "      рядом с базой: ИМЯ-ГГГГММДД-ЧЧММСС.fbk. Базу на сервере (host:/path)\n"
    "      копирует сам сервер в файл на своей машине (FILE - путь на сервере;\n"
    "      файл с тем же именем сервер перезаписывает); имеющийся файл\n"
    "      встроенной базы не перезаписывается.\n"
    "  milentra-db restore FILE DATABASE [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Восстанавливает базу из резервной копии FILE в новую базу DATABASE\n"
    "      и печатает ход работы. Имеющаяся база не перезаписывается. Для базы\n"
    "      на сервере FILE - путь на машине сервера.\n"
    "  milentra-db sql PATH TBL_ID [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Печатает запросы выборки, обновления строки и удаления, которые строит\n"
    "      определение таблицы TBL_ID (с постоянными фильтрами), под заголовками\n"
    "      \"-- select\", \"-- refresh\", \"-- delete\". Ничего не выполняет.\n"
    "  milentra-db import DATABASE OBJECT FILE [--sheet ЛИСТ] [--separator ;|,|tab]\n"
    "      [--encoding utf8|cp1251] [--mode add|update|upsert] [--key ПОЛЕ]\n"
    "      [--map СТОЛБЕЦ=ПОЛЕ ...] [--by-key ПОЛЕ ...] [--check] [--yes]\n"
    "      [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Загружает строки файла CSV или листа книги Excel (.xlsx; по умолчанию\n"
    "      первый лист) в объект OBJECT (имя таблицы или подпись). Первая строка\n"
    "      файла - заголовки столбцов; столбец сопоставляется полю с такой же\n"
    "      подписью или именем (без учёта регистра и пробелов), --map меняет\n"
    "      сопоставление (\"СТОЛБЕЦ=\" - не загружать). Разделитель (; , табуляция)\n"
    "      и кодировка (UTF-8, Windows-1251) CSV угадываются. Ссылка находится\n"
    "      по тексту главного поля записи, с --by-key - по её ключу. Режимы:\n"
    "      add - добавить; update - обновить записи, найденные по полю --key;\n"
    "      upsert - обновить найденные, добавить остальные. Сначала печатает\n"
    "      сопоставление, проверяет все строки в транзакции, которая\n"
    "      откатывается, и печатает каждую строку с отказом с её номером и\n"
    "      причиной, затем - сколько строк будет добавлено и обновлено. Пишет\n"
    "      только с --yes и без единого отказа, всё в одной транзакции;\n"
    "      --check только проверяет. Код выхода 1, если есть отказы.\n"
    "  milentra-db calc \"ВЫРАЖЕНИЕ\"\n"
    "      Вычисляет формулу над числами: печатает её обратную польскую запись\n"
    "      (ОПН) и результат. Операции + - * / ^, функция Add(a; b), скобки;\n"
    "      унарного минуса нет (0 - 5). Выражение - один аргумент в кавычках.\n"
    "      Десятичный разделитель берётся из системной локали (LC_ALL, LC_NUMERIC,\n"
    "      LANG): \"1,5 * 2\" при ru_RU.UTF-8, \"1.5 * 2\" при C.\n"
    "      Функция Rate (курс валюты) требует базу данных и здесь не вычисляется.\n"
    "  milentra-db --help\n"
    "      Эта справка.\n";

// Always writes UTF-8, whatever the console's code page, and adds no newline, so every caller
// appends its own "\n".
void Print(FILE* out, const QString& text) { std::fputs(text.toUtf8().constData(), out); }

// A message of several lines as one: the lines joined by "; ", without the
// "-" that marks the server's continuation lines.
QString OneLine(const QString& message)
{
    // Splitting on any run of CR and LF with SkipEmptyParts drops blank lines. For example
    // "unsuccessful update\n-Table exists\n\n" gives "unsuccessful update; Table exists".
    QStringList parts;
    for (QString line : message.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        // Only lines after the first lose a leading '-', so a message that itself starts with '-'
        // keeps it.
        if (!parts.isEmpty() && line.startsWith('-'))
            line = line.mid(1).trimmed();
        // A line that was only "-" is empty after stripping and is dropped rather than leaving an
        // empty "; ;" part.
        if (!line.isEmpty())
            parts << line;
    }
    return parts.join("; ");
}

// Returns 1 so that every verb can end with "return Fail(...)" as its exit code.
int Fail(const QString& message)
{
    // The message is flattened to one line so that each failure is exactly one stderr line after
    // the "milentra-db: " prefix.
    Print(stderr, "milentra-db: " + OneLine(message) + "\n");
    return 1;
}

// The arguments of a verb that works on a database: positional ones, and
// the connection's --user and --password.
struct TDbArgs {
    // Holds at most the number of positional arguments that ParseDbArgs was given, in command-line
    // order.
    QStringList Positional;
    // The default is used when --user is absent.
    QString User = "SYSDBA";
    // Left empty when --password is absent; callers treat empty as "no password given".
    QString Password;
};

// The positional count is a maximum, not an exact number. A --user or --password that is the last
// argument has no value, so it falls into the "--" branch and is reported as unknown. Any other
// "--" flag is rejected, so verbs with their own flags must remove them before calling this. For
// example, with a count of 1, ("db", "x") throws on "x".
TDbArgs ParseDbArgs(const QStringList& args, int positional)
{
    TDbArgs parsed;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == "--user" || a == "--password") && i + 1 < args.size())
            (a == "--user" ? parsed.User : parsed.Password) = args[++i];
        else if (a.startsWith("--"))
            throw Error(QString("неизвестный параметр \"%1\"").arg(a));
        else if (parsed.Positional.size() < positional)
            parsed.Positional << a;
        else
            throw Error(QString("лишний аргумент \"%1\"").arg(a));
    }
    // Only the first positional argument is required here; verbs that need a second one, such as
    // Restore and Sql, check the size themselves.
    if (parsed.Positional.isEmpty())
        throw Error("не указан путь к базе данных (milentra-db --help)");
    return parsed;
}

int Create(const QStringList& args)
{
    // --demo, and the hidden --demo-rows N (order lines) that tests use for
    // a small demo; the rest are the connection's arguments.
    QStringList rest;
    bool demo = false;
    QString rows;
    // --demo and --demo-rows are taken out first because ParseDbArgs would reject them. A --user
    // or --password is copied together with its value, so a value such as "--demo" stays a
    // password. A trailing --demo-rows with no value goes to rest and is rejected there as
    // unknown.
    for (int i = 0; i < args.size(); ++i) {
        if ((args[i] == "--user" || args[i] == "--password") && i + 1 < args.size()) {
            rest << args[i] << args[i + 1];
            ++i;
        } else if (args[i] == "--demo") {
            demo = true;
        } else if (args[i] == "--demo-rows" && i + 1 < args.size()) {
            rows = args[++i];
        } else {
            rest << args[i];
        }
    }
    const TDbArgs a = ParseDbArgs(rest, 1);
    // Without --demo, a plain catalogue database is made, and a --demo-rows is an error rather
    // than being ignored.
    if (!demo) {
        if (!rows.isEmpty())
            throw Error("--demo-rows задаётся только вместе с --demo");
        CreateConfiguredDatabase(a.Positional[0], a.User, a.Password);
        Print(stdout, QString("База данных создана: %1\n").arg(a.Positional[0]));
        return 0;
    }
    int orderLines = DemoOrderLines;
    if (!rows.isEmpty()) {
        bool ok = false;
        // toInt fails on "abc" or "1.5", and "0" parses but is refused by the check below, so the
        // demo always has at least one order line.
        orderLines = rows.toInt(&ok);
        if (!ok || orderLines < 1)
            throw Error(QString("--demo-rows: нужно целое число больше нуля, а не \"%1\"").arg(rows));
    }
    // The printed counts come from what CreateDemoDatabase returns, so they follow the --demo-rows
    // given rather than the rounded figures in the help.
    const TDemoCounts n = CreateDemoDatabase(a.Positional[0], a.User, a.Password, orderLines);
    Print(stdout, QString("База данных с демонстрационными данными создана: %1\n"
                          "Клиентов: %2, заказов: %3, строк заказов: %4. Пользователь: demouser\n")
                      .arg(a.Positional[0])
                      .arg(n.Customers)
                      .arg(n.Orders)
                      .arg(n.OrderLines));
    return 0;
}

// Adds what the configurator needs and a database made earlier lacks.
int Upgrade(const QStringList& args)
{
    // Any failure arrives as an exception handled in Run, so reaching the print means success and
    // exit code 0.
    const TDbArgs a = ParseDbArgs(args, 1);
    const TConfContentReport report = UpgradeDatabase(a.Positional[0], a.User, a.Password);
    // One line: the database path, then the report's own summary of what was added.
    Print(stdout, QString("%1: %2\n").arg(a.Positional[0], report.Summary()));
    return 0;
}

// Describes the tables of an existing database in its catalogue.
int Adopt(const QStringList& args)
{
    QStringList rest = args;
    // removeAll drops every occurrence, so a repeated --dry-run is accepted.
    const bool dryRun = rest.removeAll("--dry-run") > 0;
    const TDbArgs a = ParseDbArgs(rest, 1);
    // Each line of the plan or report returned by AdoptDatabase is printed as it is, in order.
    for (const QString& line : AdoptDatabase(a.Positional[0], a.User, a.Password, dryRun))
        Print(stdout, line + "\n");
    return 0;
}

// Compares the catalogue with the tables of the database.
int Check(const QStringList& args)
{
    // Differences are returned as lines, not exceptions; only connection or query failures go to
    // Run.
    const TDbArgs a = ParseDbArgs(args, 1);
    const QStringList diffs = CheckDatabase(a.Positional[0], a.User, a.Password);
    for (const QString& line : diffs)
        Print(stdout, line + "\n");
    // Exit code 0 means catalogue and schema agree; 1 means at least one difference was printed,
    // as the help promises.
    if (diffs.isEmpty()) {
        Print(stdout, "Каталог и схема базы согласованы.\n");
        return 0;
    }
    Print(stdout, QString("Расхождений: %1\n").arg(diffs.size()));
    return 1;
}

// Declared ahead because History runs a backup before pruning, and Backup is defined further down.
int Backup(const QStringList& args);

// Removes old history: counted first; with --yes backed up, then removed.
int History(const QStringList& args)
{
    QStringList rest = args;
    // Both flags are removed before parsing so that ParseDbArgs does not reject them as unknown.
    const bool withDeleted = rest.removeAll("--with-deleted") > 0;
    const bool yes = rest.removeAll("--yes") > 0;
    // indexOf finds only the first --prune-before; a second one stays in rest and ParseDbArgs
    // rejects it as an unknown parameter.
    const int at = rest.indexOf("--prune-before");
    if (at < 0 || at + 1 >= rest.size())
        return Fail("не указана дата: --prune-before ГГГГ-ММ-ДД (milentra-db --help)");
    // Qt::ISODate accepts only the YYYY-MM-DD form; an impossible day or month gives an invalid
    // QDate and the message below.
    const QDate before = QDate::fromString(rest[at + 1], Qt::ISODate);
    if (!before.isValid())
        return Fail(QString("дата должна быть в виде ГГГГ-ММ-ДД, а не \"%1\"").arg(rest[at + 1]));
    // The flag and its date are removed by position, so ParseDbArgs sees only the path and the
    // connection arguments.
    rest.remove(at, 2);
    const TDbArgs a = ParseDbArgs(rest, 1);
    const QString what = QString("строк истории до %1%2").arg(before.toString(Qt::ISODate),
                                                                withDeleted ? " (и удалённых записей)" : "");
    int count = 0;
    {
        TToolSession session(a.Positional[0], a.User, a.Password, false);
        count = CountHistoryBefore(before, withDeleted);
    }
    // A report only: without --yes, or when there is nothing to remove. The "repeat with --yes"
    // hint is added only when count is above zero and --yes is absent.
    if (!yes || count == 0) {
        Print(stdout, QString("Будет удалено %1: %2%3\n")
                          .arg(what)
                          .arg(count)
                          .arg(count == 0 || yes ? "" : ". Чтобы удалить, повторите с --yes."));
        return 0;
    }
    // The backup's arguments are rebuilt from the parsed values and name no file, so Backup uses
    // its default name next to the database. The password is passed only when one was given.
    QStringList backupArgs{a.Positional[0], "--user", a.User};
    if (!a.Password.isEmpty())
        backupArgs << "--password" << a.Password;
    // Pruning starts only after Backup returns 0. An exception thrown by Backup goes up to Run and
    // also skips the pruning.
    if (Backup(backupArgs) != 0)
        return 1;
    // A fresh session after the backup, which ran on its own connection.
    TToolSession session(a.Positional[0], a.User, a.Password, false);
    TDBChange change;
    const int removed = PruneHistoryBefore(before, withDeleted);
    // Commit is reached only when PruneHistoryBefore returns without throwing.
    change.Commit();
    Print(stdout, QString("Удалено %1: %2\n").arg(what).arg(removed));
    return 0;
}

// The connection's lines for the login of the arguments.
QStringList LoginParams(const TDbArgs& a)
{
    // A temporary database object used only to build the login lines through SetLogin; nothing
    // here opens it.
    TIBDatabase database;
    SetLogin(database, a.Positional[0], a.User, a.Password);
    return database.Params;
}

void PrintProgress(const QString& line)
{
    Print(stdout, line + "\n");
    // Flushed after every line so that the engine's progress shows at once, even when stdout is a
    // pipe or file.
    std::fflush(stdout);
}

// The engine's backup of a database, its output as progress.
int Backup(const QStringList& args)
{
    // Up to two positional arguments: the database, and the backup file if one is given.
    const TDbArgs a = ParseDbArgs(args, 2);
    const QString& database = a.Positional[0];
    // With no FILE, BackupFileName derives the name from the database path and the current local
    // time.
    const QString file =
        a.Positional.size() > 1 ? a.Positional[1] : BackupFileName(database, "", QDateTime::currentDateTime());
    BackupDatabase(database, LoginParams(a), file, PrintProgress);
    // A server writes the file on its own machine.
    const int colon = database.indexOf(':');
    Print(stdout, (colon < 0 ? "Резервная копия создана: " + file
                             : QString("Резервная копия создана на сервере %1: %2").arg(database.left(colon), file)) +
                      "\n");
    return 0;
}

// A new database from a backup file.
int Restore(const QStringList& args)
{
    // Not const, because takeFirst below changes Positional.
    TDbArgs a = ParseDbArgs(args, 2);
    if (a.Positional.size() < 2)
        return Fail("не указана новая база данных, в которую восстановить копию (milentra-db --help)");
    // After takeFirst, the former second argument, the new database, is at index 0.
    const QString file = a.Positional.takeFirst();
    const QString& database = a.Positional[0];
    RestoreDatabase(file, database, LoginParams(a), PrintProgress);
    Print(stdout, "База данных восстановлена: " + database + "\n");
    return 0;
}

// Prints the statements of a grid definition, as the grid would run them.
int Sql(const QStringList& args)
{
    const TDbArgs a = ParseDbArgs(args, 2);
    if (a.Positional.size() < 2)
        return Fail("не указан код определения таблицы (milentra-db --help)");
    bool ok = false;
    // toInt accepts only a whole number, so "12a" or "1.5" gets the message below.
    const int tblId = a.Positional[1].toInt(&ok);
    if (!ok)
        return Fail(QString("код определения таблицы должен быть числом: \"%1\"").arg(a.Positional[1]));

    // Metadata is loaded through a session on this database, since the grid definition refers to
    // its objects and fields.
    TToolSession session(a.Positional[0], a.User, a.Password);
    QStringList select, refresh, remove;
    {
        // The grid and its statement builder live only in this block, inside the session's
        // lifetime; only the three statement lists outlive it.
        TTbl tbl;
        tbl.RaiseLoad = true;
        tbl.LoadById(tblId);
        TTblSql sql;
        sql.Build(&tbl);
        sql.SetSQL(select, refresh, remove);
    }
    // All three headers are always printed, even for a section with no lines, so the output always
    // has the same three parts.
    Print(stdout, "-- select\n" + select.join('\n') + "\n-- refresh\n" + refresh.join('\n') + "\n-- delete\n" +
                      remove.join('\n') + "\n");
    return 0;
}

// Converts and computes a formula over numbers, without a database.
int Calc(const QStringList& args)
{
    // Exactly one argument is accepted; an expression with spaces must be quoted so the shell
    // passes it whole.
    if (args.isEmpty())
        return Fail("не указано выражение (milentra-db --help)");
    if (args.size() > 1)
        return Fail(QString("лишний аргумент \"%1\" (выражение пишется одним аргументом в кавычках)").arg(args[1]));
    // Sets the decimal separator from the system locale, so "1,5" or "1.5" is read depending on
    // LC_ALL, LC_NUMERIC or LANG.
    LoadSystemFormatSettings();
    TCalc calc;
    calc.ExpStr = args[0];
    // Every external function the formula calls, such as Rate, comes here and stops the
    // computation with an error that names the function.
    calc.ExtCalc = [](const Variant&, const Variant&, const Variant&, const QString& AOper, Variant&) {
        throw Error(QString("функция %1 (курс валюты) требует базу данных; milentra-db calc считает только "
                            "числа")
                        .arg(AOper));
    };
    calc.ConvertToOpn();
    // The OPN is printed and flushed before Compute, so a failing computation still leaves it on
    // stdout ahead of the error on stderr.
    Print(stdout, "ОПН: " + calc.OpnListText() + "\n");
    std::fflush(stdout);
    calc.Compute();
    Print(stdout, "Результат: " + FloatToStr(calc.Value) + "\n");
    return 0;
}

// Runs one verb; an error is printed in one line and ends it with 1.
int Run(const QString& verb, const QStringList& args)
{
    // Error and std::exception become one stderr line with exit code 1; other exception types are
    // not caught here.
    try {
        if (verb == "create")
            return Create(args);
        if (verb == "upgrade")
            return Upgrade(args);
        if (verb == "adopt")
            return Adopt(args);
        if (verb == "check")
            return Check(args);
        if (verb == "backup")
            return Backup(args);
        if (verb == "history")
            return History(args);
        if (verb == "restore")
            return Restore(args);
        if (verb == "sql")
            return Sql(args);
        if (verb == "calc")
            return Calc(args);
        if (verb == "import")
            return ImportCommand(args);
        // An unknown verb exits with 1, the same code as a failed one.
        return Fail(QString("неизвестная команда \"%1\" (milentra-db --help)").arg(verb));
    } catch (const Error& e) {
        return Fail(e.Message());
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Only the first argument is checked, so "milentra-db create --help" reaches Create and is
    // rejected as an unknown parameter.
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        Print(args.isEmpty() ? stderr : stdout, HelpText);
        return args.isEmpty() ? 1 : 0;
    }
    const QString verb = args.takeFirst();
    const int code = Run(verb, args);
    if (verb == "backup" || verb == "restore" || verb == "history") {
        // The embedded engine's service thread outlives the service for a
        // moment; the library's exit handlers must not run under it (Backup.h).
        std::fflush(stdout);
        std::fflush(stderr);
        // _Exit skips the static destructors and atexit handlers that must not run while the
        // engine's thread is still alive. It also skips flushing, which is why both streams are
        // flushed just above.
        std::_Exit(code);
    }
    // The other verbs end normally, with the usual exit handlers.
    return code;
}
