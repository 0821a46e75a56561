/*
 * Builds the legacy database used by the adoption tests. LegacyTemplate creates an empty UTF8
 * database in the scratch directory. It then passes every DDL statement, followed by every insert,
 * to RunOn, which executes them in list order. Within LegacyDdl each table comes after the table
 * its foreign key references: CUSTOMER before ORDERS, and ORDERS before ORDER_LINE and PAYMENT.
 */
#include "LegacyDatabase.h"

#include "IBDatabase.h"
#include "IBSQL.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QDir>

namespace {

// The tables of the legacy database, in the order they are made.
const char* const LegacyDdl[] = {
    "create table CUSTOMER (ID integer not null, NAME varchar(60) not null, CITY char(20), "
    "BALANCE numeric(15,2), RATE numeric(9,4), QTY numeric(12,3), SMALLAMT numeric(5,1), BORN date, "
    "CREATED timestamp default current_timestamp, PHOTO blob sub_type 0, SCORE double precision, "
    "PARENT_ID integer, constraint PK_CUSTOMER primary key (ID), "
    "constraint FK_CUSTOMER_PARENT foreign key (PARENT_ID) references CUSTOMER (ID) on delete set null)",
    "comment on table CUSTOMER is 'Клиенты'",
    "comment on column CUSTOMER.NAME is 'Наименование клиента'",
    "create sequence GEN_CUSTOMER",
    "create trigger CUSTOMER_BI for CUSTOMER active before insert position 0 as begin "
    "if (new.ID is null) then new.ID = gen_id(GEN_CUSTOMER, 1); end",
    // Defaults the client can show (a string, whole numbers, today) and two
    // it cannot (a fraction, the connected user).
    "create table ORDERS (ORDER_NO integer not null, CUSTOMER_ID integer not null, NOTE varchar(200), "
    "STATE varchar(10) default 'новый' not null, PRIORITY smallint default 3, OPENED date default current_date, "
    "DUE date default 'TODAY', DISCOUNT numeric(15,2) default 5, FEE numeric(15,2) default 1.25, "
    "AUTHOR varchar(31) default current_user, "
    "constraint PK_ORDERS primary key (ORDER_NO), "
    "constraint FK_ORD_CUST foreign key (CUSTOMER_ID) references CUSTOMER (ID) on delete cascade)",
    "create table ORDER_LINE (ORDER_NO integer not null, LINE_NO smallint not null, QTY integer, "
    "constraint PK_ORDER_LINE primary key (ORDER_NO, LINE_NO), "
    "constraint FK_LINE_ORDER foreign key (ORDER_NO) references ORDERS (ORDER_NO))",
    "create table COUNTRY (CODE char(2) not null, NAME varchar(40), constraint PK_COUNTRY primary key (CODE))",
    "create table AUDIT_LOG (MSG varchar(100))",
    "create table EVENT (EVENT_ID integer not null, TITLE varchar(50), HAPPENED timestamp not null, "
    "constraint PK_EVENT primary key (EVENT_ID))",
    "create table PAYMENT (PAYMENT_ID smallint not null, CUSTOMER_ID integer, AMOUNT numeric(18,2), "
    "PAID date not null, constraint PK_PAYMENT primary key (PAYMENT_ID), "
    "constraint FK_PAY_CUST foreign key (CUSTOMER_ID) references CUSTOMER (ID))",
};
// Inserted after all the DDL. The CUSTOMER rows give no ID, so the trigger draws one from
// GEN_CUSTOMER, and the later rows name these customers as 1 and 2. The PAYMENT amount
// 1000000000000000.25 has 16 integer and 2 fraction digits, which fills numeric(18,2).
const char* const LegacyRows[] = {
    "insert into CUSTOMER (NAME, CITY, BALANCE, RATE, QTY, SMALLAMT, BORN, PHOTO, SCORE) values "
    "('Иванов', 'Тверь', 1234.56, 12.3456, 7.125, 12.5, '1980-02-03', 'xyz', 0.1)",
    "insert into CUSTOMER (NAME, PARENT_ID) values ('Петров', 1)",
    "insert into ORDERS (ORDER_NO, CUSTOMER_ID, NOTE, OPENED, DUE) values (10, 1, 'первый', '2024-03-01', null)",
    "insert into ORDERS (ORDER_NO, CUSTOMER_ID, NOTE, OPENED, DUE, AUTHOR) values (20, 2, null, '2024-03-02', "
    "'2024-04-01', 'ADMIN')",
    "insert into ORDER_LINE (ORDER_NO, LINE_NO, QTY) values (10, 1, 5)",
    "insert into COUNTRY (CODE, NAME) values ('RU', 'Россия')",
    "insert into AUDIT_LOG (MSG) values ('start')",
    "insert into EVENT (EVENT_ID, TITLE, HAPPENED) values (1, 'Открытие', '2024-05-01 10:30:00')",
    "insert into PAYMENT (PAYMENT_ID, CUSTOMER_ID, AMOUNT, PAID) values (5, 1, 1000000000000000.25, '2024-01-31')",
};

}  // namespace

// Sorted by name, not by creation order.
const QStringList LegacyTables = {"AUDIT_LOG", "COUNTRY", "CUSTOMER", "EVENT", "ORDERS", "ORDER_LINE", "PAYMENT"};

// Each statement is committed before the next one starts, so a table made by DDL is already
// committed when a later insert uses it.
void RunOn(const QString& path, const QStringList& statements)
{
    TIBDatabase db;
    SetLogin(db, path, "SYSDBA", QString());
    db.Open();
    TIBTransaction tr(&db);
    TIBSQL q(&db, &tr);
    for (const QString& sql : statements) {
        tr.StartTransaction();
        q.SQL = QStringList{sql};
        q.ExecQuery();
        // Releases the statement before the commit so the same TIBSQL can prepare the next text.
        q.FreeHandle();
        tr.Commit();
    }
}

QString LegacyTemplate()
{
    // Built on the first call only; every later call returns the same path without touching the
    // file again.
    static const QString path = [] {
        const QString p = QDir(ScratchDir()).filePath("legacy.fdb");
        TIBDatabase db;
        SetLogin(db, p, "SYSDBA", QString());
        // The creating attachment is closed right away, because RunOn opens an attachment of its
        // own on the path.
        db.CreateDatabase("UTF8");
        db.Close();
        // All DDL comes before any row, since the inserts need every table and the trigger to
        // exist.
        QStringList all;
        for (const char* sql : LegacyDdl)
            all << QString::fromUtf8(sql);
        for (const char* sql : LegacyRows)
            all << QString::fromUtf8(sql);
        RunOn(p, all);
        return p;
    }();
    return path;
}

