/*
 * Tests the milentra-db executable end to end by running it as a child process and checking its
 * exit code, standard output and standard error. Exit code 0 means success and 1 means failure
 * throughout. The tests cover creating a database, refusing a file that already exists, failure
 * messages folded onto one line, argument and help handling, the calc command under two locales,
 * and the sql command printing a catalogue grid's statements.
 */
#include "ExampleCatalogue.h"
#include "Session.h"
#include "TestDatabase.h"
#include "ToolsTesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(MilentraDbTest, CreatesADatabaseWithTheCatalogue)
{
    const QString path = QDir(ScratchDir()).filePath("created.fdb");
    const TRun run = RunTool({"create", path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(path));

    // A new database holds exactly one user row, demouser. The second query expects the character
    // set and the SQL dialect joined by "|" into one row, UTF8|3.
    EXPECT_EQ(SelectRows(path, "select USR_LOGIN from USR"), QStringList{"demouser"});
    EXPECT_EQ(SelectRows(path, "select RDB$CHARACTER_SET_NAME, mon$sql_dialect from RDB$DATABASE, MON$DATABASE"),
              QStringList{"UTF8|3"});
}

TEST(MilentraDbTest, RefusesAnExistingFileAndLeavesItAlone)
{
    const QString path = QDir(ScratchDir()).filePath("existing.fdb");
    {
        // The file is written inside its own block so it is closed and flushed before the tool
        // looks at it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    const TRun run = RunTool({"create", path});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("уже существует")) << run.Err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The tool must leave the existing file byte for byte as it was.
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}

TEST(MilentraDbTest, ReportsFailuresInOneLineAndLeavesNoFile)
{
    // The parent directories do not exist, so the server cannot create the file, and no file may
    // be left behind.
    const QString path = QDir(ScratchDir()).filePath("no/such/dir/x.fdb");
    const TRun run = RunTool({"create", path});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_FALSE(QFile::exists(path));
    // The server's several lines, joined into one.
    const QString missing = QDir(ScratchDir()).filePath("missing.fdb");
    // Both a failed create and sql on a missing database must print the server's error on one
    // line. The line has the tool's prefix, the server's lines joined by "; ", a single trailing
    // newline and no carriage return.
    for (const TRun& r : {run, RunTool({"sql", missing, "1"})}) {
        EXPECT_TRUE(r.Err.startsWith("milentra-db: I/O error during \"open")) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains("; Error while trying to ")) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.endsWith("\n"));
        EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
        EXPECT_FALSE(r.Err.contains('\r'));
    }

    // Each case lists the arguments, the exit code to expect and a phrase the combined output must
    // contain. No arguments at all still prints the usage line for create, but exits 1; --help
    // exits 0 and lists every command.
    const struct {
        QStringList Args;
        int ExitCode;
        const char* Says;
    } cases[] = {
        {{}, 1, "milentra-db create PATH"},
        {{"--help"}, 0, "milentra-db create PATH"},
        {{"--help"}, 0, "milentra-db upgrade PATH"},
        {{"--help"}, 0, "milentra-db adopt PATH [--dry-run]"},
        {{"--help"}, 0, "milentra-db check PATH"},
        {{"--help"}, 0, "milentra-db backup DATABASE [FILE]"},
        {{"--help"}, 0, "milentra-db restore FILE DATABASE"},
        {{"backup"}, 1, "не указан путь"},
        {{"restore", "a.fbk"}, 1, "не указана новая база данных"},
        {{"restore", "a.fbk", "b.fdb", "c.fdb"}, 1, "лишний аргумент \"c.fdb\""},
        {{"check"}, 1, "не указан путь"},
        {{"adopt", "a.fdb", "--bogus"}, 1, "неизвестный параметр"},
        {{"create"}, 1, "не указан путь"},
        {{"frobnicate"}, 1, "неизвестная команда"},
        {{"create", "a.fdb", "--bogus"}, 1, "неизвестный параметр"},
    };
    for (const auto& c : cases) {
        const TRun r = RunTool(c.Args);
        EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Args.join(' ').toStdString();
        // Output and error are searched together, because the test does not tie help or error text
        // to one stream.
        EXPECT_TRUE((r.Out + r.Err).contains(QString::fromUtf8(c.Says))) << (r.Out + r.Err).toStdString();
    }
}

// Runs "milentra-db calc" with the given arguments under a locale (LC_ALL).
TRun RunCalc(const QStringList& args, const QString& locale)
{
    // RunCalc starts the executable itself instead of using RunTool, so that LC_ALL can be set for
    // the child process alone.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    p.setProcessEnvironment(env);
    p.start(MILENTRA_DB_EXE, QStringList{"calc"} + args);
    p.waitForFinished(120000);
    // A process that did not exit normally reports -1 in place of its exit code, which no case
    // below expects.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The cases show the order of output: the reverse Polish form is printed before evaluation starts.
// So a value that cannot be converted ("1,5" under C), unary minus ("-5" becomes "5 -" with one
// operand missing) and division by zero print it and then fail. An unclosed bracket fails earlier
// and prints nothing. The locale picks the decimal separator both in input and in the result
// (9,99999999999999 under ru_RU). Function arguments are separated by ";", as in 2*Add(2;3) = 2*5
// = 10.
TEST(MilentraDbTest, CalcPrintsTheReversePolishTokensAndTheResult)
{
    const char* const Ru = "ru_RU.UTF-8";
    const struct {
        QStringList Args;
        const char* Locale;
        int ExitCode;
        const char* Out;  // all of standard output
        const char* Err;  // all of standard error
    } cases[] = {
        {{"10 / 3 * 3"}, "C", 0, "ОПН: 10 3 / 3 *\nРезультат: 9.99999999999999\n", ""},
        {{"10 / 3 * 3"}, Ru, 0, "ОПН: 10 3 / 3 *\nРезультат: 9,99999999999999\n", ""},
        {{"1,5 * 2"}, Ru, 0, "ОПН: 1,5 2 *\nРезультат: 3\n", ""},
        {{"2*Add(2;3)"}, "C", 0, "ОПН: 2 2 3 Add *\nРезультат: 10\n", ""},
        {{"1,5 * 2"}, "C", 1, "ОПН: 1,5 2 *\n", "milentra-db: '1,5' is not a valid floating point value\n"},
        {{"-5"}, "C", 1, "ОПН: 5 -\n", "milentra-db: TCalc.Compute: list index out of bounds (-1)\n"},
        {{"1 / (2 - 2)"}, "C", 1, "ОПН: 1 2 2 - /\n", "milentra-db: Division by zero\n"},
        {{"(2 + 3"}, "C", 1, "", "milentra-db: \")\" not found\n"},
        {{"Rate(2; 7)"}, "C", 1, "ОПН: 2 7 Rate\n",
         "milentra-db: функция Rate (курс валюты) требует базу данных; milentra-db calc считает только числа\n"},
        {{}, "C", 1, "", "milentra-db: не указано выражение (milentra-db --help)\n"},
        {{"2", "+", "3"}, "C", 1, "",
         "milentra-db: лишний аргумент \"+\" (выражение пишется одним аргументом в кавычках)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Args.join(' ') + " [" + c.Locale + "]").toStdString());
        const TRun r = RunCalc(c.Args, c.Locale);
        EXPECT_EQ(r.ExitCode, c.ExitCode);
        EXPECT_EQ(r.Out, QString::fromUtf8(c.Out));
        EXPECT_EQ(r.Err, QString::fromUtf8(c.Err));
    }
}

// The order catalogue's grid, printed as the grid will run it.
class MilentraDbSqlTest : public SessionTest {};

TEST_F(MilentraDbSqlTest, PrintsTheThreeStatementsOfAGrid)
{
    const TExampleCatalogue ex = BuildExampleCatalogue();
    DoneSession();  // the tool opens the file itself
    // The argument is the table definition code of the order grid built by BuildExampleCatalogue.
    const TRun run = RunTool({"sql", DbPath, QString::number(ex.OrdTbl)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QString fields = "select\n"
                           "  T0.ORD_ID as T0ORD_ID,\n"
                           "  T0.ORD_NUM as T0ORD_NUM,\n"
                           "  T1.CUST_NAME as T1CUST_NAME,\n"
                           "  T2.CITY_NAME as T2CITY_NAME,\n"
                           "  T0.ORD_DATE as T0ORD_DATE\n";
    // Expected output has three sections. The select joins the customer, city and employee tables
    // and filters on city name (:0) and active employee. The refresh keeps the left joins, drops
    // the employee join and selects one row by key (:1). The delete uses :2. Parameter numbers
    // continue across the three statements.
    EXPECT_EQ(run.Out, "-- select\n" + fields +
                           "from\n"
                           "  ORD T0\n"
                           "  left join CUST T1 on T1.CUST_ID = T0.CUST_ID\n"
                           "  left join CITY T2 on T2.CITY_ID = T1.CITY_ID\n"
                           "  join EMP T3 on T3.EMP_ID = T0.MGR_ID\n"
                           "where\n"
                           "  (\n"
                           "  T2.CITY_NAME = :0\n"
                           "  and\n"
                           "  T3.EMP_ACTIVE = 1\n"
                           "  )\n"
                           "-- refresh\n" +
                           fields +
                           "from\n"
                           "  ORD T0\n"
                           "  left join CUST T1 on T1.CUST_ID = T0.CUST_ID\n"
                           "  left join CITY T2 on T2.CITY_ID = T1.CITY_ID\n"
                           "where\n"
                           "  T0.ORD_ID = :1\n"
                           "-- delete\n"
                           "delete\n"
                           "from\n"
                           "  ORD T0\n"
                           "where\n"
                           "  T0.ORD_ID = :2\n");

    const struct {
        QStringList Args;
        const char* Says;
    } failures[] = {
        {{"sql", DbPath, "424242"}, "milentra-db: Таблица не найдена"},
        {{"sql", DbPath, "x"}, "milentra-db: код определения таблицы должен быть числом: \"x\""},
        {{"sql", DbPath}, "milentra-db: не указан код определения таблицы"},
        {{"sql", DbPath + ".missing", "1"}, "milentra-db: "},
    };
    // Each failure exits 1, starts its error with the given prefix and prints nothing to standard
    // output. The missing-database case checks only the tool's prefix, since the rest comes from
    // the server.
    for (const auto& f : failures) {
        const TRun r = RunTool(f.Args);
        EXPECT_EQ(r.ExitCode, 1) << f.Args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.startsWith(QString::fromUtf8(f.Says))) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
    }
}

}  // namespace
