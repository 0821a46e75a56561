#include "Backup.h"

#include "Error.h"
#include "FbApi.h"

#include <QFileInfo>
#include <algorithm>
#include <ibase.h>
#include <vector>

namespace {

const char* const BackupFailed = "Резервная копия не создана: ";
const char* const RestoreFailed = "База данных не восстановлена: ";

// The service manager that does the work and the database's name as that
// manager knows it: a server's path after "host:", or the name as it is for
// the engine in this process.
struct TServiceTarget {
    QString Manager;
    QString Path;
    bool Local = true;
};

TServiceTarget TargetOf(const QString& databaseName)
{
    const int colon = databaseName.indexOf(':');
    if (colon < 0)
        return {"service_mgr", databaseName, true};
    return {databaseName.left(colon) + ":service_mgr", databaseName.mid(colon + 1), false};
}

// One parameter block of the Services API, each step checked.
class TSpb {
public:
    explicit TSpb(unsigned kind) : FBuilder(fb::Util()->getXpbBuilder(FStatus.Fresh(), kind, nullptr, 0))
    {
        FStatus.Check();
    }
    ~TSpb() { FBuilder->dispose(); }
    TSpb(const TSpb&) = delete;
    TSpb& operator=(const TSpb&) = delete;

    TSpb& Tag(unsigned char tag)
    {
        FBuilder->insertTag(FStatus.Fresh(), tag);
        FStatus.Check();
        return *this;
    }
    TSpb& String(unsigned char tag, const QString& value)
    {
        FBuilder->insertString(FStatus.Fresh(), tag, value.toUtf8().constData());
        FStatus.Check();
        return *this;
    }
    TSpb& Int(unsigned char tag, int value)
    {
        FBuilder->insertInt(FStatus.Fresh(), tag, value);
        FStatus.Check();
        return *this;
    }
    unsigned Length()
    {
        const unsigned length = FBuilder->getBufferLength(FStatus.Fresh());
        FStatus.Check();
        return length;
    }
    const unsigned char* Buffer()
    {
        const unsigned char* buffer = FBuilder->getBuffer(FStatus.Fresh());
        FStatus.Check();
        return buffer;
    }

private:
    fb::TStatus FStatus;
    Firebird::IXpbBuilder* FBuilder;
};

// The attachment parameters from the connection's lines; the character set
// of a connection means nothing to a service.
void AddLogin(TSpb& spb, const QStringList& params)
{
    for (const QString& line : params) {
        if (line.trimmed().isEmpty())
            continue;
        const int eq = line.indexOf('=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (key == "user_name")
            spb.String(isc_spb_user_name, value);
        else if (key == "password")
            spb.String(isc_spb_password, value);
        else if (key == "sql_role_name")
            spb.String(isc_spb_sql_role_name, value);
        else if (key != "lc_ctype")
            throw Error(QString("Unknown database parameter \"%1\"").arg(key));
    }
}

// An attachment to a service manager, detached when it goes.
class TService {
public:
    TService(const QString& manager, const QStringList& params)
    {
        TSpb spb(Firebird::IXpbBuilder::SPB_ATTACH);
        AddLogin(spb, params);
        fb::TStatus st;
        FService = fb::Provider()->attachServiceManager(st.Fresh(), manager.toUtf8().constData(), spb.Length(),
                                                        spb.Buffer());
        st.Check();
    }
    ~TService()
    {
        fb::TStatus st;
        FService->detach(st.Fresh());
        if (st.Failed())
            FService->release();  // the manager is gone; nothing is left to tell it
    }
    TService(const TService&) = delete;
    TService& operator=(const TService&) = delete;

    void Start(TSpb& spb)
    {
        fb::TStatus st;
        FService->start(st.Fresh(), spb.Length(), spb.Buffer());
        st.Check();
    }

    // Hands each line of the running service's output to progress until the
    // output ends; a failed service raises its text here.
    void ReadOutput(const std::function<void(const QString&)>& progress)
    {
        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buffer(16384);
        fb::TStatus st;
        for (;;) {
            FService->query(st.Fresh(), 0, nullptr, sizeof items, items, unsigned(buffer.size()), buffer.data());
            st.Check();
            if (buffer[0] != isc_info_svc_line)
                throw Error(QString("Unexpected answer of the service manager (%1)").arg(int(buffer[0])));
            const auto length = unsigned(isc_portable_integer(buffer.data() + 1, 2));
            if (length == 0)
                return;
            if (length > buffer.size() - 3)
                throw Error("The service manager's line does not fit its buffer");
            const QString line =
                QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()) + 3, int(length)).trimmed();
            if (progress && !line.isEmpty())
                progress(line);
        }
    }

private:
    Firebird::IService* FService = nullptr;
};

// Runs a service to its end; its errors carry the sentence lead before them.
void RunService(const TServiceTarget& target, const QStringList& params, TSpb& start, const char* lead,
                const std::function<void(const QString&)>& progress)
{
    try {
        TService service(target.Manager, params);
        service.Start(start);
        service.ReadOutput(progress);
    } catch (const Error& e) {
        throw Error(QString::fromUtf8(lead) + e.Message(), e.SqlState(), e.GdsCode(), e.Sql());
    }
}

}  // namespace

void BackupDatabase(const QString& ADatabaseName, const QStringList& AParams, const QString& AFile,
                    const std::function<void(const QString&)>& AProgress)
{
    const TServiceTarget target = TargetOf(ADatabaseName);
    // The engine would write over a file that is there; an earlier backup is
    // kept. A server's file is out of this machine's sight.
    if (target.Local && QFileInfo::exists(AFile))
        throw Error(QString("%1файл \"%2\" уже существует").arg(QString::fromUtf8(BackupFailed), AFile));
    TSpb start(Firebird::IXpbBuilder::SPB_START);
    start.Tag(isc_action_svc_backup)
        .String(isc_spb_dbname, target.Path)
        .String(isc_spb_bkp_file, AFile)
        .Tag(isc_spb_verbose);
    RunService(target, AParams, start, BackupFailed, AProgress);
}

void RestoreDatabase(const QString& AFile, const QString& ADatabaseName, const QStringList& AParams,
                     const std::function<void(const QString&)>& AProgress, bool AReplace)
{
    const TServiceTarget target = TargetOf(ADatabaseName);
    // The engine refuses an existing database too, but in words about its
    // own command line.
    if (target.Local && !AReplace && QFileInfo::exists(ADatabaseName))
        throw Error(QString("%1файл \"%2\" уже существует").arg(QString::fromUtf8(RestoreFailed), ADatabaseName));
    TSpb start(Firebird::IXpbBuilder::SPB_START);
    start.Tag(isc_action_svc_restore)
        .String(isc_spb_bkp_file, AFile)
        .String(isc_spb_dbname, target.Path)
        .Tag(isc_spb_verbose)
        .Int(isc_spb_options, AReplace ? isc_spb_res_replace : isc_spb_res_create);
    RunService(target, AParams, start, RestoreFailed, AProgress);
}

QString BackupFileName(const QString& ADatabaseName, const QString& AFolder, const QDateTime& AWhen)
{
    const QString path = TargetOf(ADatabaseName).Path;
    const int slash = int(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')));
    const QString fileName = path.mid(slash + 1);
    const int dot = fileName.lastIndexOf('.');
    const QString baseName = dot > 0 ? fileName.left(dot) : fileName;
    QString folder = AFolder.isEmpty() ? path.left(slash + 1) : AFolder;
    if (!folder.isEmpty() && !folder.endsWith('/') && !folder.endsWith('\\'))
        folder += '/';
    const QString stem = folder + baseName + AWhen.toString("-yyyyMMdd-HHmmss");
    // A second backup within the same second gets a number instead of
    // failing on the first one's file (only a local folder can be looked at).
    QString name = stem + ".fbk";
    for (int n = 2; TargetOf(ADatabaseName).Local && QFileInfo::exists(name); ++n)
        name = QString("%1-%2.fbk").arg(stem).arg(n);
    return name;
}
