/*
 * Connects to a Firebird database through the library's object interface and keeps track of
 * everything that depends on that connection. TIBDatabase turns its Params lines into a connection
 * parameter block and then attaches to, creates or drops the database. It also keeps lists of its
 * transactions, statements and event listeners, so that Close can cancel the listeners, commit the
 * open transactions and free the statement handles before it detaches. TIBTransaction adds itself
 * to its database's list, builds its own parameter block from its Params and starts, commits or
 * rolls back through the attachment. The database's destructor clears the back-pointers of its
 * children, and a transaction's destructor removes it from its database's list. Library failures
 * arrive through fb::TStatus and are thrown as Error.
 */
#include "IBDatabase.h"

#include "Error.h"
#include "FbApi.h"
#include "IBEvents.h"
#include "IBSQL.h"

#include <algorithm>
#include <ibase.h>

namespace {

// The DPB tags of the connection params this system uses.
struct TDpbName {
    const char* Name;
    unsigned char Tag;
};
// Keys are compared after trimming and lowercasing, so any key not listed here makes BuildDpb
// throw before anything is attached.
constexpr TDpbName DpbNames[] = {
    {"user_name", isc_dpb_user_name},
    {"password", isc_dpb_password},
    {"lc_ctype", isc_dpb_lc_ctype},
    {"sql_role_name", isc_dpb_sql_role_name},
};

struct TTpbName {
    const char* Name;
    unsigned char Tag;
};
// Each transaction Params line maps to exactly one tag byte, because none of these options carries
// a value.
constexpr TTpbName TpbNames[] = {
    {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version}, {"nowait", isc_tpb_nowait},
    {"wait", isc_tpb_wait},                     {"concurrency", isc_tpb_concurrency},
    {"consistency", isc_tpb_consistency},       {"read", isc_tpb_read},
    {"write", isc_tpb_write},
};

// Removes every occurrence of item from the list, and does nothing when item is absent.
template <typename T>
void Forget(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void ShutdownFirebird()
{
    fb::TStatus status;
    // A failure here changes nothing for a program that is ending.
    fb::Provider()->shutdown(status.Fresh(), 10000, fb_shutrsn_app_stopped);
}

TIBDatabase::TIBDatabase() = default;

TIBDatabase::~TIBDatabase()
{
    try {
        Close();
    } catch (const Error&) {
        // the connection is going away; nothing is left to report to
    }
    // Transactions and statements can outlive the database. Clearing their back-pointers stops
    // their own teardown from reaching these lists after they are freed.
    for (TIBTransaction* t : FTransactions)
        t->FDatabase = nullptr;
    for (TIBSQL* s : FStatements)
        s->FDatabase = nullptr;
}

// Each nonblank line becomes one string item under its key's tag, and a line without '=' gets an
// empty string. Only CreateDatabase passes a character set, which adds the default charset and
// dialect 3. Open passes an empty one.
QByteArray TIBDatabase::BuildDpb(const QString& createCharSet) const
{
    fb::TStatus st;
    Firebird::IXpbBuilder* dpb = fb::Util()->getXpbBuilder(st.Fresh(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    st.Check();
    // Disposes of the builder on every exit, including the throw for an unknown key and any failed
    // Check.
    struct TDisposer {
        Firebird::IXpbBuilder* B;
        ~TDisposer() { B->dispose(); }
    } disposer{dpb};

    for (const QString& line : Params) {
        if (line.trimmed().isEmpty())
            continue;
        const int eq = line.indexOf('=');
        // For example, "  LC_CTYPE =UTF8" gives the key "lc_ctype" and the value "UTF8". The value
        // itself is not trimmed, so "password= x" keeps the space in front of "x".
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : line.mid(eq + 1).toUtf8();
        const auto found = std::find_if(std::begin(DpbNames), std::end(DpbNames),
                                        [&](const TDpbName& d) { return key == d.Name; });
        if (found == std::end(DpbNames))
            throw Error(QString("Unknown database parameter \"%1\"").arg(key));
        dpb->insertString(st.Fresh(), found->Tag, value.constData());
        st.Check();
    }
    if (!createCharSet.isEmpty()) {
        dpb->insertString(st.Fresh(), isc_dpb_set_db_charset, createCharSet.toUtf8().constData());
        st.Check();
        dpb->insertInt(st.Fresh(), isc_dpb_sql_dialect, 3);
        st.Check();
    }
    // The bytes are copied into the QByteArray before the disposer frees the builder that owns
    // them.
    return QByteArray(reinterpret_cast<const char*>(dpb->getBuffer(st.Fresh())), int(dpb->getBufferLength(st.Fresh())));
}

void TIBDatabase::Open()
{
    if (Connected())
        return;
    const QByteArray dpb = BuildDpb(QString());
    fb::TStatus st;
    Firebird::IAttachment* att = fb::Provider()->attachDatabase(
        st.Fresh(), DatabaseName.toUtf8().constData(), unsigned(dpb.size()),
        reinterpret_cast<const unsigned char*>(dpb.constData()));
    st.Check();
    // FAttachment is set only after Check succeeds, so a failed attach leaves the object
    // disconnected.
    FAttachment = att;
}

void TIBDatabase::CreateDatabase(const QString& defaultCharSet)
{
    if (Connected())
        throw Error("TIBDatabase.CreateDatabase: the connection is open");
    // With no character set given, the database is created with NONE.
    const QByteArray dpb = BuildDpb(defaultCharSet.isEmpty() ? QString("NONE") : defaultCharSet);
    fb::TStatus st;
    Firebird::IAttachment* att = fb::Provider()->createDatabase(
        st.Fresh(), DatabaseName.toUtf8().constData(), unsigned(dpb.size()),
        reinterpret_cast<const unsigned char*>(dpb.constData()));
    st.Check();
    FAttachment = att;
}

void TIBDatabase::ReleaseChildren()
{
    // Copied: a cancelled listener leaves the list.
    for (TIBEvents* e : std::vector<TIBEvents*>(FEvents))
        e->Cancel();
    // Commits go in list order. The first commit that throws leaves the remaining transactions
    // untouched, and Close then deals with them.
    for (TIBTransaction* t : FTransactions)
        if (t->InTransaction())
            t->Commit();
    for (TIBSQL* s : FStatements)
        s->FreeHandle();
}

void TIBDatabase::Close()
{
    if (!Connected())
        return;
    // On failure, the handles are dropped without commit or rollback, the statements are freed and
    // the detach is still attempted. The error is rethrown unless the connection itself is lost.
    try {
        ReleaseChildren();
    } catch (const Error& e) {
        // A commit that fails on the way out still lets the connection close;
        // the rest of the work of that transaction is lost with it.
        for (TIBTransaction* t : FTransactions)
            t->ReleaseHandle();
        for (TIBSQL* s : FStatements)
            s->FreeHandle();
        fb::TStatus st;
        FAttachment->detach(st.Fresh());
        if (st.Failed())
            FAttachment->release();
        FAttachment = nullptr;
        // A connection that is gone already has nothing left to close: the
        // server ends its transaction itself.
        if (!e.ConnectionLost())
            throw;
        return;
    }
    fb::TStatus st;
    FAttachment->detach(st.Fresh());
    // A failed detach leaves the interface held, so it is released and the connection counted as
    // closed before the error is raised. A lost connection raises nothing.
    if (st.Failed()) {
        FAttachment->release();
        FAttachment = nullptr;
        try {
            st.Raise();
        } catch (const Error& e) {
            if (!e.ConnectionLost())
                throw;
        }
    }
    FAttachment = nullptr;
}

void TIBDatabase::DropDatabase()
{
    if (!Connected())
        throw Error("TIBDatabase.DropDatabase: the connection is not open");
    // Active transactions are rolled back here, not committed, because their work goes away with
    // the dropped file.
    for (TIBTransaction* t : FTransactions)
        if (t->InTransaction())
            t->Rollback();
    for (TIBSQL* s : FStatements)
        s->FreeHandle();
    fb::TStatus st;
    FAttachment->dropDatabase(st.Fresh());
    st.Check();
    FAttachment = nullptr;
}

// ---------------------------------------------------------------------------

TIBTransaction::TIBTransaction(TIBDatabase* database) { SetDefaultDatabase(database); }

TIBTransaction::~TIBTransaction()
{
    if (InTransaction()) {
        // If the rollback fails, the handle is still dropped, so the destructor never throws and
        // never keeps the interface.
        try {
            Rollback();
        } catch (const Error&) {
            ReleaseHandle();
        }
    }
    if (FDatabase)
        Forget(FDatabase->FTransactions, this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database)
{
    if (database == FDatabase)
        return;
    // An active transaction's handle belongs to its current attachment, so moving it to another
    // database is refused.
    if (InTransaction())
        throw Error("TIBTransaction: cannot change the database of an active transaction");
    if (FDatabase)
        Forget(FDatabase->FTransactions, this);
    FDatabase = database;
    if (FDatabase)
        FDatabase->FTransactions.push_back(this);
}

QByteArray TIBTransaction::BuildTpb() const
{
    QByteArray tpb;
    // The block is the version byte followed by one tag per option. For example,
    // {"read_committed", "rec_version", "nowait"} gives four bytes.
    tpb += char(isc_tpb_version3);
    for (const QString& line : Params) {
        const QString name = line.trimmed().toLower();
        if (name.isEmpty())
            continue;
        const auto found = std::find_if(std::begin(TpbNames), std::end(TpbNames),
                                        [&](const TTpbName& t) { return name == t.Name; });
        if (found == std::end(TpbNames))
            throw Error(QString("Unknown transaction parameter \"%1\"").arg(name));
        tpb += char(found->Tag);
    }
    return tpb;
}

void TIBTransaction::StartTransaction()
{
    if (InTransaction())
        throw Error("Transaction is active");
    if (!FDatabase || !FDatabase->Connected())
        throw Error("Database not open");
    const QByteArray tpb = BuildTpb();
    fb::TStatus st;
    Firebird::ITransaction* handle = FDatabase->Handle()->startTransaction(
        st.Fresh(), unsigned(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    st.Check();
    FHandle = handle;
}

void TIBTransaction::CheckActive(const char* operation) const
{
    if (!InTransaction())
        throw Error(QString("TIBTransaction.%1: transaction is not active").arg(QString::fromLatin1(operation)));
}

// Drops the cursors of this transaction's statements and releases the interface without commit or
// rollback. It is used when the transaction cannot be ended normally.
void TIBTransaction::ReleaseHandle()
{
    if (FDatabase)
        for (TIBSQL* s : FDatabase->FStatements)
            if (s->Transaction() == this)
                s->DropCursor();
    if (FHandle)
        FHandle->release();
    FHandle = nullptr;
}

void TIBTransaction::Finish(bool commit)
{
    // Cursors of this transaction end with it.
    if (FDatabase)
        for (TIBSQL* s : FDatabase->FStatements)
            if (s->Transaction() == this)
                s->Close();
    fb::TStatus st;
    if (commit)
        FHandle->commit(st.Fresh());
    else
        FHandle->rollback(st.Fresh());
    // If commit or rollback fails, Check throws before FHandle is cleared, so the transaction
    // stays active and can still be rolled back.
    st.Check();
    FHandle = nullptr;  // commit and rollback release the interface
}

void TIBTransaction::Commit()
{
    CheckActive("Commit");
    Finish(true);
}

void TIBTransaction::Rollback()
{
    CheckActive("Rollback");
    Finish(false);
}

void TIBTransaction::CommitRetaining()
{
    CheckActive("CommitRetaining");
    fb::TStatus st;
    // FHandle stays set after this call, so InTransaction remains true and the cursors stay open.
    FHandle->commitRetaining(st.Fresh());
    st.Check();
}

void TIBTransaction::RollbackRetaining()
{
    CheckActive("RollbackRetaining");
    fb::TStatus st;
    FHandle->rollbackRetaining(st.Fresh());
    st.Check();
}

void TIBDatabase::CancelOperation()
{
    if (!Connected())
        return;
    fb::TStatus st;
    // With fb_cancel_raise, the statement running on another thread fails with a cancellation
    // error. isc_nothing_to_cancel is swallowed below, and any other failure is thrown to the
    // caller.
    FAttachment->cancelOperation(st.Fresh(), fb_cancel_raise);
    if (!st.Failed())
        return;
    try {
        st.Raise();
    } catch (const Error& e) {
        // Nothing running is no fault: the statement ended before the request.
        if (e.GdsCode() != isc_nothing_to_cancel)
            throw;
    }
}
