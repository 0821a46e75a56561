#pragma once

// The grid keeps its select open while cards post: the cursor must go on
// fetching after commit-retaining and rollback-retaining. Shared by the
// embedded and the client/server tests.

#include "Session.h"

#include <QList>
#include <algorithm>
#include <gtest/gtest.h>

// In a connected session: fills a table with rows 1 to rows, opens a select
// over them, and fetches them all while changes are committed and rolled
// back (retaining) between the fetches.
inline void ExpectTheCursorToOutliveRetainingEnds(int rows)
{
    auto exec = [](const QString& sql) {
        auto q = NewIBSQL();
        q->SQL << sql;
        q->ExecQuery();
    };
    exec("create table CUR (ID integer not null primary key, V integer)");
    DBCommit();
    auto insert = NewIBSQL();
    insert->SQL << "insert into CUR (ID, V) values (:ID, 0)";
    for (int id = 1; id <= rows; ++id) {
        insert->ParamByName("ID").SetAsInteger(id);
        insert->ExecQuery();
    }
    DBCommit();

    auto select = NewIBSQL();
    select->SQL << "select ID from CUR";
    select->ExecQuery();
    QList<int> seen;
    int step = 0;
    for (; !select->Eof(); select->Next()) {
        seen << select->Fields(0).AsLong();
        // Every few rows a change ends, as a card's post does.
        if (seen.size() % 7 != 1)
            continue;
        ++step;
        if (step % 2) {
            exec(QString("update CUR set V = V + 1 where ID = %1").arg(1 + step % rows));
            DBCommit();
        } else {
            exec(QString("insert into CUR (ID, V) values (%1, 0)").arg(rows + step));
            DBRollback();
        }
    }
    ASSERT_GT(step, 2);
    EXPECT_EQ(select->RecordCount(), rows);
    std::sort(seen.begin(), seen.end());
    QList<int> expected;
    for (int id = 1; id <= rows; ++id)
        expected << id;
    EXPECT_EQ(seen, expected);
    select->Close();

    // The committed updates stay, the rolled back inserts are gone.
    auto check = NewIBSQL();
    check->SQL << "select count(*), sum(V) from CUR";
    check->ExecQuery();
    EXPECT_EQ(check->Fields(0).AsLong(), rows);
    EXPECT_EQ(check->Fields(1).AsLong(), (step + 1) / 2);
}
