/*
 * Tests the two passes over SQL text that contains :NAME parameters. ParseNamedParams replaces
 * each parameter outside string literals, quoted identifiers and comments with ?, and lists one
 * name per occurrence in order. ReplaceNamedParams instead asks a callback for each name and
 * writes in the literal it returns, here rendered by SqlLiteral.
 */
#include "SqlParams.h"

#include "IBSQL.h"

#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// One case: the input text, the expected text with ? marks, and the name behind each mark in
// order.
struct TParamCase {
    QString Text;
    QString Sql;
    QStringList Positions;
};

TEST(SqlParamsTest, NamedParametersOutsideLiteralsIdentifiersAndComments)
{
    // Repeated names give one position per use. A colon followed by a space is left alone. An
    // unclosed literal or comment hides the rest of the text. ":A:B" yields two adjacent marks,
    // and empty text yields nothing.
    const TParamCase cases[] = {
        {"select * from USR where USR_LOGIN = :USR_LOGIN", "select * from USR where USR_LOGIN = ?", {"USR_LOGIN"}},
        {"where A = :0 and B = :1", "where A = ? and B = ?", {"0", "1"}},
        {"where A = :X or B = :X", "where A = ? or B = ?", {"X", "X"}},
        {"select ':NOT' from T where A=:A", "select ':NOT' from T where A=?", {"A"}},
        {"select 'it''s :NOT' , :B", "select 'it''s :NOT' , ?", {"B"}},
        {"select \"odd:NAME\" from T where x = :P$1", "select \"odd:NAME\" from T where x = ?", {"P$1"}},
        {"insert into T \r(T_ID /* Первичный ключ :K */, A /* Измененное поле */)\rvalues\r(:T_ID, :A);",
         "insert into T \r(T_ID /* Первичный ключ :K */, A /* Измененное поле */)\rvalues\r(?, ?);",
         {"T_ID", "A"}},
        {"select 1 -- :C a comment\nfrom T where X = :D", "select 1 -- :C a comment\nfrom T where X = ?", {"D"}},
        {"a = : b, c = ':'", "a = : b, c = ':'", {}},
        {"unclosed 'literal :X", "unclosed 'literal :X", {}},
        {"unclosed /* comment :X", "unclosed /* comment :X", {}},
        {":A:B", "??", {"A", "B"}},
        {"", "", {}},
    };
    for (const TParamCase& c : cases) {
        const TParsedSql parsed = ParseNamedParams(c.Text);
        // The input is printed on failure, so the failing case is named in the output.
        EXPECT_EQ(parsed.Sql, c.Sql) << c.Text.toStdString();
        EXPECT_EQ(parsed.Positions, c.Positions) << c.Text.toStdString();
    }
}

// Each parameter outside literals and comments gives way to its value as a
// literal; the statement's own text stays as it is.
TEST(SqlParamsTest, ParametersWrittenInAsLiterals)
{
    // Currency values carry four decimal places: -5000 becomes -0.5000 and 123456700 becomes
    // 12345.6700. Dates go out as quoted ISO text, true as 1, and both the explicit null and the
    // empty variant as null.
    const struct {
        QString Text;
        Variant Value;
        QString Shown;
    } cases[] = {
        {"where A = :A -- :A\nand B = ':A'", Variant(42), "where A = 42 -- :A\nand B = ':A'"},
        {"values (:A, :A)", Variant("it's"), "values ('it''s', 'it''s')"},
        {"set A = :A", Variant::Null(), "set A = null"},
        {"set A = :A", Variant(), "set A = null"},
        {"set A = :A", Variant(QDate(2026, 3, 7)), "set A = '2026-03-07'"},
        {"set A = :A", Variant::FromCurrency(-5000), "set A = -0.5000"},
        {"set A = :A", Variant::FromCurrency(123456700), "set A = 12345.6700"},
        {"set A = :A", Variant(true), "set A = 1"},
        {"set A = :A", Variant(2.5), "set A = 2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceNamedParams(c.Text, [&](const QString& name) {
                      // Every parameter in these texts is named A, so any other name would mean
                      // the scanner cut a name wrongly.
                      EXPECT_EQ(name, "A");
                      return SqlLiteral(c.Value);
                  }),
                  c.Shown)
            << c.Text.toStdString();
}

}  // namespace
