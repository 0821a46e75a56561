/*
 * Checks that FormulaRefs returns each F operand of a formula in order as its token, the number
 * after F and the number after a dot; the F may be lower case, a part that is not a number gives
 * 0, and a formula without F operands gives none.
 */
#include "FormulaRefs.h"

#include <gtest/gtest.h>

namespace {

struct TRefsCase {
    const char* Formula;
    std::vector<std::tuple<QString, int, int>> Refs;  // token, field, field through the link
};

class FormulaRefsTest : public ::testing::TestWithParam<TRefsCase> {};

TEST_P(FormulaRefsTest, NamesEveryFieldOperand)
{
    std::vector<std::tuple<QString, int, int>> got;
    for (const TFormulaRef& ref : FormulaRefs(GetParam().Formula))
        got.emplace_back(ref.Token, ref.FldId, ref.SubId);
    EXPECT_EQ(got, GetParam().Refs) << GetParam().Formula;
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaRefsTest,
    ::testing::Values(TRefsCase{"F12 * F13", {{"F12", 12, 0}, {"F13", 13, 0}}},
                      TRefsCase{"F7.21", {{"F7.21", 7, 21}}},
                      TRefsCase{"Rate(F4.1;F5)*(F6-2,5)", {{"F4.1", 4, 1}, {"F5", 5, 0}, {"F6", 6, 0}}},
                      TRefsCase{"f3+1", {{"f3", 3, 0}}},
                      TRefsCase{"10 / 3 * 3", {}},
                      // Operands that start with F but name no field by number.
                      TRefsCase{"Fx + F.2 + F9.y", {{"Fx", 0, 0}, {"F.2", 0, 2}, {"F9.y", 9, 0}}}));

}  // namespace
