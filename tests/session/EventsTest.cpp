// Events through the access layer: a second connection commits, and the
// session's listener is told each posted name once per transaction, on the
// main thread, through the embedded engine and through the server alike.

#include "IBDatabase.h"
#include "IBEvents.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class EventsTest : public SessionTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        Server = TestServer();
        if (GetParam() && Server.Host.isEmpty())
            GTEST_SKIP() << "no Firebird server: run the tests through scripts/test, which starts one";
        SessionTest::SetUp();
    }
    void OpenDatabase() override
    {
        if (GetParam())
            OpenOnServer(Server);
        else
            SessionTest::OpenDatabase();
    }
    // Another user's transaction that posts the names, committed or not.
    void OtherPosts(const QStringList& names, bool commit = true)
    {
        TOtherConnection other(DbPath, Server.Password);
        QString block = "execute block as begin ";
        for (const QString& n : names)
            block += "post_event '" + n + "'; ";
        other.Exec(block + "end");
        if (commit)
            other.Tr->Commit();
        else
            other.Tr->Rollback();
    }
    // Runs the main thread's events until the condition holds or ten
    // seconds pass (a bound for a slow machine, not a measure).
    static bool WaitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        return condition();
    }
    TTestServer Server;
    std::vector<QStringList> Told;
    QStringList AllTold() const
    {
        QStringList all;
        for (const QStringList& t : Told)
            all << t;
        return all;
    }
};

// Names posted several times in one transaction come once; a rolled back
// post never comes; each later commit comes again.
TEST_P(EventsTest, EachCommitTellsItsNamesOnce)
{
    TIBEvents events(Database.get(), {"A", "B", "C"}, [this](const QStringList& n) { Told.push_back(n); });
    ASSERT_TRUE(WaitFor([&] { return events.Listening(); }));
    OtherPosts({"A", "A", "A"});
    ASSERT_TRUE(WaitFor([&] { return !Told.empty(); }));
    OtherPosts({"C"}, false);
    OtherPosts({"B"});
    ASSERT_TRUE(WaitFor([&] { return AllTold().contains("B"); }));
    EXPECT_EQ(AllTold(), (QStringList{"A", "B"}));
    OtherPosts({"A", "C"});
    ASSERT_TRUE(WaitFor([&] { return AllTold().size() == 4; })) << AllTold().join(",").toStdString();
    QStringList last = AllTold().mid(2);
    last.sort();
    EXPECT_EQ(last, (QStringList{"A", "C"}));
}

// More names than one request of the server takes: each of them is heard.
TEST_P(EventsTest, ManyNamesAreAllHeard)
{
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QString("TABLE_%1").arg(i);
    TIBEvents events(Database.get(), names, [this](const QStringList& n) { Told.push_back(n); });
    ASSERT_TRUE(WaitFor([&] { return events.Listening(); }));
    OtherPosts({"TABLE_0", "TABLE_16", "TABLE_39"});
    ASSERT_TRUE(WaitFor([&] { return AllTold().size() == 3; })) << AllTold().join(",").toStdString();
    QStringList told = AllTold();
    told.sort();
    EXPECT_EQ(told, (QStringList{"TABLE_0", "TABLE_16", "TABLE_39"}));
}

// The connection closes under a listener: it is cancelled first, and the
// listener ends later without touching the closed connection.
TEST_P(EventsTest, AConnectionClosesUnderItsListener)
{
    auto events = std::make_unique<TIBEvents>(Database.get(), QStringList{"A"}, [this](const QStringList& n) { Told.push_back(n); });
    ASSERT_TRUE(WaitFor([&] { return events->Listening(); }));
    OtherPosts({"A"});
    ASSERT_TRUE(WaitFor([&] { return !Told.empty(); }));
    Transaction->Commit();
    Database->Close();
    events.reset();
    Database->Open();
    Transaction->StartTransaction();
    EXPECT_EQ(Scalar("select 1 from RDB$DATABASE"), "1");
}

INSTANTIATE_TEST_SUITE_P(Modes, EventsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

}  // namespace
