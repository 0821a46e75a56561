// Twenty users saving orders at once through the loopback server.
//
// A demo database is made on the Firebird server scripts/fbserver starts
// (its MILENTRA_FB_* variables name it; without them the bench is skipped).
// The bench adds twenty logins and starts itself twenty times as users, each
// a process with its own attachment that drives the real cards of orders
// and their lines for 60 seconds: adds orders with 1 to 5 lines, changes
// lines and notes of a few orders all of them work on, so that they meet
// each other's changes. Each user logs its saves; the bench prints the saves
// per second, the conflicts by kind, and proves from the logs and the
// database that nothing was lost.

#include "BenchFigures.h"
#include "Error.h"
#include "LoadProof.h"
#include "LoadRecord.h"
#include "LoadUser.h"
#include "Obj.h"
#include "Schema.h"
#include "Session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int Users = 20;
constexpr int Seconds = 60;
constexpr int ThinkMs = 20;     // at most, between reading a card and saving it
constexpr int HotOrders = 6;    // the orders every user changes
constexpr int DemoLines = 2000;

// Drops the offscreen platform's note on every window shown and each
// process's note that it has no runtime directory.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains("propagateSizeHints") && !message.contains("XDG_RUNTIME_DIR"))
        qt_message_output(type, context, message);
}

int Option(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

void MakeDemo(const QString& path, const QString& password)
{
    QProcess p;
    p.start(MILENTRA_DB_EXE, {"create", path, "--demo", "--demo-rows", QString::number(DemoLines), "--user", "SYSDBA",
                              "--password", password});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw Error("milentra-db create failed: " + QString::fromUtf8(p.readAllStandardError()));
}

// The users' logins, and the orders with lines every user will change.
QList<int> Prepare(int users)
{
    TObj* usr = ObjList->GetObjByTable("USR");
    auto q = NewIBSQL();
    q->SQL = QStringList{"insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (:USR_ID, :USR_LOGIN, :USR_NAME)"};
    for (int u = 1; u <= users; ++u) {
        q->ParamByName("USR_ID").SetAsInteger(usr->GetNewId());
        q->ParamByName("USR_LOGIN").SetAsString(LoadLogin(u));
        q->ParamByName("USR_NAME").SetAsString(QString("Пользователь %1").arg(u));
        q->ExecQuery();
    }
    q->SQL = QStringList{QString("select first %1 o.ORD_ID from ORD o").arg(HotOrders),
                         "where exists (select 1 from ORDLINE l where l.ORD_ID = o.ORD_ID) order by o.ORD_ID"};
    QList<int> hot;
    for (q->ExecQuery(); !q->Eof(); q->Next())
        hot << q->Fields(0).AsLong();
    q->Close();
    DBCommit();
    return hot;
}

struct TLoad {
    std::vector<TSaveRecord> Records;
    std::map<int, std::pair<qint64, qint64>> Periods;  // user: start, end of its work
};

// Starts the users, waits for them and reads their logs. A user that fails
// or does not finish fails the bench.
TLoad RunUsers(const TUserArgs& common, int users, const QString& dir)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int u = 1; u <= users; ++u) {
        TUserArgs a = common;
        a.User = u;
        a.Log = QDir(dir).filePath(QString("user%1.log").arg(u));
        auto p = std::make_unique<QProcess>();
        // Its messages go straight to the bench's output: a pipe nobody
        // reads while another user is waited for could fill and stop it.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), UserCommandLine(a));
        processes.push_back(std::move(p));
    }
    QStringList failed;
    for (size_t i = 0; i < processes.size(); ++i) {
        QProcess& p = *processes[i];
        // Far beyond its work and its login: a user still running hangs.
        if (!p.waitForFinished((common.Seconds + 120) * 1000)) {
            p.kill();
            p.waitForFinished();
            failed << QString("user %1 did not finish (a hang)").arg(i + 1);
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            failed << QString("user %1 ended with %2 (its message is above)")
                          .arg(i + 1)
                          .arg(p.exitStatus() == QProcess::NormalExit ? QString("exit code %1").arg(p.exitCode())
                                                                      : QString("a crash"));
        }
    }
    if (!failed.isEmpty())
        throw Error(failed.join("\n"));
    TLoad load;
    for (int u = 1; u <= users; ++u) {
        QFile f(QDir(dir).filePath(QString("user%1.log").arg(u)));
        if (!f.open(QIODevice::ReadOnly))
            throw Error("user " + QString::number(u) + " left no log");
        for (const QByteArray& bytes : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(bytes);
            if (line.isEmpty())
                continue;
            if (line.startsWith("period\t")) {
                const QStringList cols = line.split('\t');
                load.Periods[cols.value(1).toInt()] = {cols.value(2).toLongLong(), cols.value(3).toLongLong()};
            } else {
                load.Records.push_back(TSaveRecord::FromLine(line));
            }
        }
        if (!load.Periods.count(u))
            throw Error("user " + QString::number(u) + " did not log the end of its work");
    }
    return load;
}

void PrintRates(const TLoad& load)
{
    std::map<int, int> acks;
    for (const TSaveRecord& r : load.Records)
        if (r.Acknowledged)
            ++acks[r.User];
    qint64 first = 0, last = 0;
    std::vector<double> perUser;
    int total = 0;
    for (const auto& [user, period] : load.Periods) {
        first = first == 0 ? period.first : std::min(first, period.first);
        last = std::max(last, period.second);
        perUser.push_back(acks[user] / ((period.second - period.first) / 1e9));
        total += acks[user];
    }
    const double seconds = (last - first) / 1e9;
    std::printf("acknowledged saves: %d in %.1f s: %.1f saves/s in all\n", total, seconds, total / seconds);
    std::printf("per user (%zu users): median %.2f saves/s, least %.2f, most %.2f\n", perUser.size(), Median(perUser),
                *std::min_element(perUser.begin(), perUser.end()), *std::max_element(perUser.begin(), perUser.end()));
    std::map<QString, int> byAction;
    for (const TSaveRecord& r : load.Records)
        if (r.Acknowledged)
            ++byAction[r.Action];
    QStringList actions;
    for (const auto& [action, n] : byAction)
        actions << QString("%1 %2").arg(action).arg(n);
    std::printf("by kind: %s\n", actions.join(", ").toUtf8().constData());
}

// The conflicts by kind, with one message of each as the user saw it.
void PrintConflicts(const TLoad& load)
{
    std::map<TConflict, std::pair<int, QString>> kinds;
    int refused = 0;
    for (const TSaveRecord& r : load.Records) {
        refused += r.Acknowledged ? 0 : 1;
        if (r.Conflict == TConflict::None)
            continue;
        auto& k = kinds[r.Conflict];
        if (k.first++ == 0)
            k.second = r.Message.section('\n', 0, 0);
    }
    std::printf("refused saves: %d; conflicts by kind:\n", refused);
    static const std::pair<TConflict, const char*> Names[] = {
        {TConflict::LostUpdateRefused, "another user's change found, the user went back (refused)"},
        {TConflict::LostUpdateOverride, "another user's change found, the user saved over it"},
        {TConflict::Locked, "record held by another user (refused)"},
        {TConflict::Required, "required field empty (refused)"},
        {TConflict::Deleted, "record deleted by another user (refused)"},
        {TConflict::Other, "anything else (a fault)"},
    };
    for (const auto& [kind, name] : Names) {
        const auto k = kinds.find(kind);
        std::printf("  %-62s %6d%s\n", name, k == kinds.end() ? 0 : k->second.first,
                    k == kinds.end() ? "" : ("  «" + k->second.second + "»").toUtf8().constData());
    }
}

void PrintProof(const TProof& proof)
{
    std::printf("proof: %d acknowledged saves (%d values) found in the database or overtaken by a later one; "
                "%d refused saves left nothing; %d orders and %d lines added, as acknowledged; "
                "%d orders, each total the sum of its lines\n",
                proof.Acknowledged, proof.Values, proof.Refused, proof.OrdersAdded, proof.LinesAdded, proof.Orders);
}

int RunBench(const QStringList& args)
{
    const QString server = qEnvironmentVariable("MILENTRA_FB_SERVER");
    const QString password = qEnvironmentVariable("MILENTRA_FB_PASSWORD");
    const QString dbDir = qEnvironmentVariable("MILENTRA_FB_DIR");
    if (server.isEmpty() || dbDir.isEmpty()) {
        std::printf("load_bench: skipped, no Firebird server (start one with scripts/fbserver start and export its "
                    "MILENTRA_FB_* lines; bench/run does)\n");
        return 0;
    }
    const int users = Option(args, "--users", Users);
    TUserArgs common;
    common.Database = QString("%1:%2/load-bench-%3.fdb").arg(server, dbDir).arg(QCoreApplication::applicationPid());
    common.Password = password;
    common.Seconds = Option(args, "--seconds", Seconds);
    common.ThinkMs = Option(args, "--think", ThinkMs);
    QTemporaryDir logs;
    std::printf("making the database on %s (a demo of %d order lines)...\n", qPrintable(server), DemoLines);
    std::fflush(stdout);
    MakeDemo(common.Database, password);
    InitSession();
    SetLogin(*Database, common.Database, "SYSDBA", password);
    Database->Open();
    Transaction->StartTransaction();
    LoadMeta();
    common.HotOrders = Prepare(users);
    const TRows before = ReadRows({"ORD", "ORDLINE"});
    std::printf("%d users, each its own process and attachment, for %d s (up to %d ms between reading a card and "
                "saving it); %lld orders all of them change...\n",
                users, common.Seconds, common.ThinkMs, qlonglong(common.HotOrders.size()));
    std::fflush(stdout);
    const TLoad load = RunUsers(common, users, logs.path());
    DBCommit();
    const TRows after = ReadRows({"ORD", "ORDLINE"});
    const TProof proof = Prove(load.Records, before, after);
    PrintRates(load);
    PrintConflicts(load);
    FreeMeta();
    Transaction->Commit();
    if (!proof.Faults.isEmpty()) {
        // The database stays on the server for a look at what went wrong.
        std::fflush(stdout);
        std::fprintf(stderr, "load_bench: the load lost or broke something (%lld faults; the database is kept: %s):\n",
                     qlonglong(proof.Faults.size()), qPrintable(common.Database));
        for (const QString& f : proof.Faults.mid(0, 30))
            std::fprintf(stderr, "  %s\n", f.toUtf8().constData());
        return 1;
    }
    Database->DropDatabase();
    DoneSession();
    PrintProof(proof);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    TUserArgs user;
    if (ParseUserCommandLine(args, user))
        return RunUser(user);
    try {
        return RunBench(args);
    } catch (...) {
        return BenchFailed("load_bench");
    }
}
