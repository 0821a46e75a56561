/*
 * Generates the demo's rows: fixed reference books, weekly rates for the two foreign currencies,
 * and then customers, orders and order lines drawn from one seeded TDemoRandom. Each table's keys
 * are taken as one block from its generator (ReserveKeys), and rows go in through TInsert.
 * LoadDemoData commits after each stage and must fill the reference books first, because the later
 * rows store their keys. Orders are first planned in memory (line count, customer, date, currency,
 * rate), and that plan then drives both the ORD and ORDLINE inserts. LeaveDemoHistory, for a
 * loaded demo with history on, adds a manager user and makes changes under two logins set through
 * THistLogin.
 */
#include "DemoData.h"

#include "Error.h"
#include "History.h"
#include "Session.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Reference books.

struct TCityRec {
    const char* Name;
    // Relative weight: a customer lands in a city with probability Weight divided by the sum of
    // all weights, which is 144, so the first city gets 40/144, about 28%.
    int Weight;  // share of the customers
};

const TCityRec Cities[] = {
    {"Москва", 40},        {"Санкт-Петербург", 20}, {"Новосибирск", 6}, {"Екатеринбург", 6},   {"Казань", 5},
    {"Нижний Новгород", 5}, {"Челябинск", 4},        {"Самара", 4},      {"Омск", 3},           {"Ростов-на-Дону", 4},
    {"Уфа", 3},            {"Красноярск", 3},       {"Воронеж", 3},     {"Пермь", 3},          {"Волгоград", 3},
    {"Краснодар", 4},      {"Саратов", 2},          {"Тюмень", 2},      {"Тольятти", 2},       {"Ижевск", 2},
    {"Барнаул", 2},        {"Ульяновск", 2},        {"Иркутск", 2},     {"Хабаровск", 2},      {"Ярославль", 2},
    {"Владивосток", 2},    {"Томск", 2},            {"Оренбург", 2},    {"Кемерово", 2},       {"Рязань", 2},
};

struct TCurrRec {
    const char* Code;
    const char* Name;
};

// The first is the base currency: its key must be 1.
const TCurrRec Currencies[] = {{"RUB", "Российский рубль"}, {"USD", "Доллар США"}, {"EUR", "Евро"}};

const char* const ProductGroups[] = {
    "Бумага и бланки",        "Письменные принадлежности", "Папки и архив",       "Офисная техника",
    "Компьютерные принадлежности", "Хозяйственные товары", "Продукты для офиса", "Офисная мебель",
};

struct TProductRec {
    // Must stay below the number of ProductGroups, because the product's group key is computed as
    // firstGroup + Group.
    int Group;  // index into ProductGroups
    const char* Name;
    // Whole roubles; later multiplied by 100 to kopecks, and Money multiplies by 100 again, so 450
    // becomes 45000 kopecks and then the currency value 4500000.
    int Rubles;  // list price
};

const TProductRec Products[] = {
    {0, "Бумага офисная А4, 500 л.", 450},         {0, "Бумага офисная А3, 500 л.", 980},
    {0, "Бумага для заметок, куб 9×9 см", 160},    {0, "Конверт С4, 50 шт.", 390},
    {0, "Бумага цветная А4, 100 л.", 320},         {0, "Бланк счёта, 100 шт.", 210},
    {1, "Ручка шариковая синяя", 25},              {1, "Ручка гелевая чёрная", 45},
    {1, "Карандаш чернографитный HB", 18},         {1, "Маркер-текстовыделитель", 60},
    {1, "Набор маркеров, 4 цвета", 240},           {1, "Стержни для ручки, 10 шт.", 90},
    {2, "Папка-регистратор 75 мм", 260},           {2, "Папка на кольцах А4", 180},
    {2, "Файл-вкладыш А4, 100 шт.", 230},          {2, "Короб архивный", 150},
    {2, "Скоросшиватель картонный", 15},           {2, "Разделитель листов А4", 95},
    {3, "Калькулятор настольный, 12 разрядов", 890}, {3, "Степлер №24/6", 350},
    {3, "Дырокол на 30 листов", 540},              {3, "Уничтожитель бумаги", 8900},
    {3, "Ламинатор А4", 5400},                     {3, "Брошюровщик", 7800},
    {4, "Мышь беспроводная", 1290},                {4, "Клавиатура проводная", 990},
    {4, "Флеш-накопитель 64 ГБ", 790},             {4, "Картридж лазерный", 4200},
    {4, "Коврик для мыши", 250},                   {4, "Кабель USB-C, 1 м", 390},
    {5, "Салфетки бумажные, 100 шт.", 95},         {5, "Полотенца бумажные, 2 рулона", 210},
    {5, "Мешки для мусора 60 л, 20 шт.", 180},     {5, "Средство для мытья посуды, 0,5 л", 150},
    {5, "Перчатки хозяйственные", 120},            {5, "Губки для посуды, 10 шт.", 130},
    {6, "Кофе в зёрнах, 1 кг", 1650},              {6, "Чай чёрный, 100 пакетиков", 420},
    {6, "Сахар-рафинад, 1 кг", 140},               {6, "Вода питьевая, 19 л", 390},
    {6, "Печенье сахарное, 1 кг", 320},            {6, "Сливки порционные, 10 шт.", 160},
    {7, "Кресло офисное", 12500},                  {7, "Стол письменный", 9800},
    {7, "Шкаф для документов", 18900},             {7, "Тумба подкатная", 6400},
    {7, "Стул для посетителей", 3200},             {7, "Вешалка напольная", 2700},
};

struct TEmployeeRec {
    const char* Name;
    const char* Post;
    // An inactive employee is redrawn, and so gets no order, when the order's year is past the one
    // checked in LoadDemoData.
    bool Active;
};

const TEmployeeRec Employees[] = {
    {"Иванов Сергей Петрович", "Директор по продажам", true},
    {"Смирнова Ольга Викторовна", "Старший менеджер", true},
    {"Кузнецов Андрей Николаевич", "Менеджер по продажам", true},
    {"Попова Елена Сергеевна", "Менеджер по продажам", true},
    {"Васильев Дмитрий Александрович", "Менеджер по продажам", true},
    {"Петрова Наталья Игоревна", "Менеджер по продажам", true},
    {"Соколов Алексей Владимирович", "Менеджер по продажам", true},
    {"Михайлова Татьяна Юрьевна", "Менеджер по ключевым клиентам", true},
    {"Новиков Павел Андреевич", "Менеджер по продажам", false},
    {"Фёдорова Анна Михайловна", "Менеджер по продажам", true},
    {"Морозов Игорь Олегович", "Региональный менеджер", true},
    {"Волкова Ирина Дмитриевна", "Региональный менеджер", true},
    {"Алексеев Максим Евгеньевич", "Менеджер по продажам", false},
    {"Лебедева Мария Алексеевна", "Стажёр", true},
    {"Семёнов Николай Иванович", "Менеджер по продажам", false},
    {"Егорова Светлана Павловна", "Менеджер по продажам", true},
};

// ---------------------------------------------------------------------------
// Customer names.

const char* const NamePrefixes[] = {
    "Альфа", "Вектор", "Гранит", "Дельта", "Зенит",  "Исток",  "Кристалл", "Лидер",  "Меридиан", "Орион",
    "Прогресс", "Радуга", "Сигма", "Спектр", "Старт", "Титан", "Успех",    "Феникс", "Эталон",   "Юпитер",
    "Север",  "Восток", "Запад", "Юг",     "Волга",  "Урал",   "Сибирь",   "Балтика", "Нева",    "Алтай",
};
const char* const NameSuffixes[] = {
    "Строй", "Торг",  "Снаб",  "Сервис", "Комплект", "Пром",  "Трейд",  "Логистик", "Маркет", "Техно",
    "Инвест", "Групп", "Офис", "Проект", "Систем",   "Опт",   "Авто",   "Агро",     "Мед",    "Энерго",
};
const char* const NameTails[] = {"Плюс", "Центр", "Регион", "Холдинг", "М", "Люкс", "Про", "Инвест"};
const char* const Surnames[] = {
    "Иванов",  "Смирнов", "Кузнецов", "Попов",   "Васильев", "Петров",  "Соколов",  "Михайлов", "Новиков", "Фёдоров",
    "Морозов", "Волков",  "Алексеев", "Лебедев", "Семёнов",  "Егоров",  "Павлов",   "Козлов",   "Степанов", "Николаев",
    "Орлов",   "Андреев", "Макаров",  "Никитин", "Захаров",  "Зайцев",  "Соловьёв", "Борисов",  "Яковлев", "Григорьев",
};
const char* const Initials[] = {"А", "Б", "В", "Г", "Д", "Е", "И", "К", "Л", "М", "Н", "О", "П", "Р", "С", "Т", "Ю"};

const char* const OrderNotes[] = {
    "Доставка курьером",         "Самовывоз со склада", "Оплата по счёту",
    "Срочный заказ",             "Доставка до терминала транспортной компании",
    "Согласовать время доставки",
};

// Uniform pick from a fixed array; N is deduced from the array, so no separate count has to be
// kept in step with it.
template <typename T, size_t N>
const T& Pick(TDemoRandom& rnd, const T (&items)[N])
{
    // Relies on Below(N) giving an index from 0 to N-1.
    return items[rnd.Below(int(N))];
}

QString CustomerName(TDemoRandom& rnd)
{
    // One draw decides both the form and the legal prefix: below 28 gives the surname form, 28 to
    // 87 the first company prefix and 88 to 99 the second, so about 28%, 60% and 12%.
    const int form = rnd.Below(100);
    if (form < 28) {
        // In 40% of these an extra letter is appended to the surname to make the female form.
        const bool female = rnd.Percent(40);
        return QString("ИП %1%2 %3. %4.")
            .arg(QString::fromUtf8(Pick(rnd, Surnames)), female ? "а" : "", QString::fromUtf8(Pick(rnd, Initials)),
                 QString::fromUtf8(Pick(rnd, Initials)));
    }
    QString name = QString::fromUtf8(Pick(rnd, NamePrefixes)) + QString::fromUtf8(Pick(rnd, NameSuffixes));
    // In 30% of company names a tail word follows after a space.
    if (rnd.Percent(30))
        name += " " + QString::fromUtf8(Pick(rnd, NameTails));
    return QString("%1 «%2»").arg(form < 88 ? "ООО" : "АО", name);
}

QString MobilePhone(TDemoRandom& rnd)
{
    // Each group is zero-padded to its width in base 10, so a draw of 5 for the first group prints
    // as 05 after the fixed 9.
    return QString("+7 (9%1) %2-%3-%4")
        .arg(rnd.Below(100), 2, 10, QChar('0'))
        .arg(rnd.Below(1000), 3, 10, QChar('0'))
        .arg(rnd.Below(100), 2, 10, QChar('0'))
        .arg(rnd.Below(100), 2, 10, QChar('0'));
}

// ---------------------------------------------------------------------------
// Dates and rates.

const QDate FirstRateDate(2025, 1, 1);
// The first rate date lies before the first order date, and the rates run on past the last order
// date, so RateOn finds a rate for every order date, even one moved forward by Workday.
const QDate LastRateDate(2026, 12, 30);
const QDate FirstOrderDate(2025, 1, 9);
const QDate LastOrderDate(2026, 11, 30);
const QDate FirstCustomerDate(2022, 1, 10);
const QDate LastCustomerDate(2024, 12, 27);

// Saturdays and Sundays move to the next Monday.
QDate Workday(const QDate& d)
{
    // Qt numbers Monday 1 to Sunday 7, so Saturday moves 8 - 6 = 2 days and Sunday 1 day, both
    // onto Monday.
    const int dow = d.dayOfWeek();
    return dow >= 6 ? d.addDays(8 - dow) : d;
}

struct TRate {
    QDate Date;
    // Scaled by 10000, so a rate of 101.679 is stored as 1016790.
    qint64 Value;  // four decimals
};

// Weekly rates of USD and EUR: a random walk that drifts back towards
// plausible values.
std::vector<TRate> MakeRates(TDemoRandom& rnd, double start, double centre)
{
    std::vector<TRate> rates;
    double value = start;
    // Each rate is stored before the step is taken, so the first entry equals start exactly, and
    // dates rise in steps of seven days, which keeps the vector sorted for RateOn.
    for (QDate d = FirstRateDate; d <= LastRateDate; d = d.addDays(7)) {
        rates.push_back({d, qRound64(value * 10000)});
        // Below(2001) - 1000 spans -1000 to 1000, giving a weekly move of -1.2% to +1.2% in steps
        // of 0.0012%.
        const double step = (rnd.Below(2001) - 1000) / 1000.0 * 0.012;
        // The pull back is 3% of the relative gap to centre: at 101.679 with centre 90 it is (90 -
        // 101.679) / 90 * 0.03, about -0.39% a week.
        value *= 1 + step + (centre - value) / centre * 0.03;
    }
    return rates;
}

// The rate that holds on a date: the latest one on or before it.
qint64 RateOn(const std::vector<TRate>& rates, const QDate& date)
{
    // upper_bound finds the first rate dated after the date, and the one before it is the latest
    // on or before it; this needs rates sorted by date, and an empty vector, such as the base
    // currency's, always throws.
    const auto after = std::upper_bound(rates.begin(), rates.end(), date,
                                        [](const QDate& d, const TRate& r) { return d < r.Date; });
    if (after == rates.begin())
        throw Error(QString("Нет курса на %1").arg(date.toString("dd.MM.yyyy")));
    return std::prev(after)->Value;
}

// ---------------------------------------------------------------------------
// Statements.

Variant Money(qint64 kopecks) { return Variant::FromCurrency(kopecks * 100); }

// One prepared insert, run once per row with the values in column order.
class TInsert {
public:
    // Column names double as parameter names, giving for example insert into T (A, B) values (:A,
    // :B).
    TInsert(const QString& table, const QStringList& columns) : FColumns(columns), FQuery(NewIBSQL())
    {
        QStringList params;
        for (const QString& c : columns)
            params << ":" + c;
        FQuery->SQL = QStringList{QString("insert into %1 (%2)").arg(table, columns.join(", ")),
                                  QString("values (%1)").arg(params.join(", "))};
    }
    // values must hold at least one entry per column, in the same order as the columns passed to
    // the constructor.
    void Row(const QList<Variant>& values)
    {
        for (int i = 0; i < FColumns.size(); ++i)
            FQuery->ParamByName(FColumns[i]).SetAsVariant(values[i]);
        FQuery->ExecQuery();
    }

private:
    QStringList FColumns;
    // Owned by the insert and released with it; each block in LoadDemoData ends its TInsert before
    // the stage's commit.
    std::unique_ptr<TIBSQL> FQuery;
};

// Draws count keys of a table from its sequence in one step; the first of them.
int ReserveKeys(const QString& table, int count)
{
    auto q = NewIBSQL();
    // Firebird's gen_id advances the generator named table + _ID by count and returns the new
    // value, so the block is last - count + 1 to last; a generator at 0 asked for 8 returns 8 and
    // the first key is 1.
    q->SQL = QStringList{QString("select gen_id(%1_ID, %2) from RDB$DATABASE").arg(table).arg(count)};
    q->ExecQuery();
    const qint64 last = q->Fields(0).AsVariant().AsInt64();
    q->FreeHandle();
    return int(last - count + 1);
}

struct TOrder {
    // Zero-based index into the customer block; the key is firstCustomer + Customer.
    int Customer;  // index
    QDate Date;
    int Curr;      // index into Currencies
    // 10000 means a rate of 1, kept for orders in the base currency.
    qint64 Rate;   // four decimals
    int Lines;
};

}  // namespace

TDemoCounts LoadDemoData(int orderLines, int userId)
{
    // At least one line is needed, so that there is at least one order and one customer.
    if (orderLines < 1)
        throw Error("Число строк заказов должно быть больше нуля");
    TDemoRandom rnd(20250109);
    TDemoCounts counts;

    // Reference books.
    const int firstGroup = ReserveKeys("PRODGRP", int(std::size(ProductGroups)));
    {
        TInsert ins("PRODGRP", {"PRODGRP_ID", "PRODGRP_NAME"});
        // Keys follow the array order, so index i maps to key firstGroup + i, which the product
        // rows rely on.
        for (int i = 0; i < int(std::size(ProductGroups)); ++i)
            ins.Row({firstGroup + i, QString::fromUtf8(ProductGroups[i])});
    }
    const int firstProduct = ReserveKeys("PROD", int(std::size(Products)));
    {
        TInsert ins("PROD", {"PROD_ID", "PROD_NAME", "PRODGRP_ID", "PROD_PRICE"});
        for (int i = 0; i < int(std::size(Products)); ++i)
            ins.Row({firstProduct + i, QString::fromUtf8(Products[i].Name), firstGroup + Products[i].Group,
                     Money(qint64(Products[i].Rubles) * 100)});
    }
    const int firstCity = ReserveKeys("CITY", int(std::size(Cities)));
    int cityWeights = 0;
    {
        TInsert ins("CITY", {"CITY_ID", "CITY_NAME"});
        for (int i = 0; i < int(std::size(Cities)); ++i) {
            ins.Row({firstCity + i, QString::fromUtf8(Cities[i].Name)});
            cityWeights += Cities[i].Weight;
        }
    }
    const int firstCurr = ReserveKeys("CURR", int(std::size(Currencies)));
    // The check runs after the keys are drawn but before any currency row is inserted, so a
    // failure leaves CURR untouched.
    if (firstCurr != 1)
        throw Error(
            QString("Базовая валюта должна получить код 1, а получает %1: таблица валют не пуста").arg(firstCurr));
    {
        TInsert ins("CURR", {"CURR_ID", "CURR_CODE", "CURR_NAME"});
        for (int i = 0; i < int(std::size(Currencies)); ++i)
            ins.Row({firstCurr + i, QString::fromUtf8(Currencies[i].Code), QString::fromUtf8(Currencies[i].Name)});
    }
    const int firstEmployee = ReserveKeys("EMP", int(std::size(Employees)));
    {
        TInsert ins("EMP", {"EMP_ID", "EMP_NAME", "EMP_POST", "EMP_ACTIVE"});
        for (int i = 0; i < int(std::size(Employees)); ++i)
            ins.Row({firstEmployee + i, QString::fromUtf8(Employees[i].Name), QString::fromUtf8(Employees[i].Post),
                     Employees[i].Active});
    }

    // Rates of the two foreign currencies; the base currency has none.
    const std::vector<TRate> rates[] = {{}, MakeRates(rnd, 101.679, 90), MakeRates(rnd, 106.1028, 100)};
    {
        TInsert ins("CURRATE", {"CURRATE_ID", "CURR_ID", "CURRATE_DATE", "CURRATE_VALUE"});
        for (int c = 1; c < int(std::size(Currencies)); ++c)
            for (const TRate& r : rates[c])
                ins.Row({GenId("CURRATE_ID"), firstCurr + c, r.Date, Variant::FromCurrency(r.Value)});
    }
    DBCommit();

    // Customers.
    counts.Customers = std::max(1, orderLines / 5);
    const int firstCustomer = ReserveKeys("CUST", counts.Customers);
    std::vector<int> regulars;  // customers who order more often
    {
        TInsert ins("CUST", {"CUST_ID", "CUST_NAME", "CITY_ID", "CUST_PHONE", "CUST_VIP", "CUST_DATE"});
        const int days = int(FirstCustomerDate.daysTo(LastCustomerDate));
        for (int i = 0; i < counts.Customers; ++i) {
            // Weighted pick: w is below the total of 144, and weights are subtracted until w fits
            // one; w = 50 passes the first city (50 - 40 = 10) and stops at the second.
            int w = rnd.Below(cityWeights), city = 0;
            while (w >= Cities[city].Weight)
                w -= Cities[city++].Weight;
            // Every VIP customer also goes into regulars, the pool that orders favour.
            const bool vip = rnd.Percent(15);
            if (vip)
                regulars.push_back(i);
            // The phone is drawn only in the 90% branch, so the order of draws here shapes all
            // later random data.
            ins.Row({firstCustomer + i, CustomerName(rnd), firstCity + city,
                     rnd.Percent(90) ? Variant(MobilePhone(rnd)) : Variant::Null(), vip,
                     Workday(FirstCustomerDate.addDays(rnd.Below(days + 1)))});
        }
    }
    DBCommit();

    // Orders: one to seven lines each until the lines are all given out,
    // dated evenly over the period in the order of their numbers.
    std::vector<TOrder> orders;
    for (int left = orderLines; left > 0;) {
        // Lines are dealt until none are left, and the last order takes only what remains; 10
        // lines with draws of 4 and 7 give orders of 4 and 6 lines, so the total is always
        // orderLines.
        const int lines = std::min(left, 1 + rnd.Below(7));
        orders.push_back({0, {}, 0, 10000, lines});
        left -= lines;
    }
    counts.Orders = int(orders.size());
    const qint64 span = FirstOrderDate.daysTo(LastOrderDate);
    for (int i = 0; i < counts.Orders; ++i) {
        TOrder& o = orders[size_t(i)];
        // With 40% probability the customer comes from regulars, otherwise from all customers;
        // when regulars is empty, no Percent draw is made.
        o.Customer = !regulars.empty() && rnd.Percent(40) ? regulars[size_t(rnd.Below(int(regulars.size())))]
                                                          : rnd.Below(counts.Customers);
        // span * i / Orders spreads the dates evenly from the first order date, never quite
        // reaching span, so dates never decrease with the order number before Workday shifts them.
        o.Date = Workday(FirstOrderDate.addDays(span * i / counts.Orders));
        const int c = rnd.Below(100);
        // A draw below 82 gives the base currency, 82 to 92 the second currency and 93 to 99 the
        // third.
        o.Curr = c < 82 ? 0 : c < 93 ? 1 : 2;
        if (o.Curr != 0)
            o.Rate = RateOn(rates[o.Curr], o.Date);
    }
    const int firstOrder = ReserveKeys("ORD", counts.Orders);
    {
        TInsert ins("ORD", {"ORD_ID", "ORD_NUM", "ORD_DATE", "CUST_ID", "EMP_ID", "CURR_ID", "ORD_RATE", "ORD_PAID",
                            "USR_ID", "ORD_NOTE"});
        // Orders more than 30 days before the last order date are paid with 95% probability, later
        // ones with 40%.
        const QDate recent = LastOrderDate.addDays(-30);
        for (int i = 0; i < counts.Orders; ++i) {
            const TOrder& o = orders[size_t(i)];
            // Those who left took no orders in the last year.
            int emp = rnd.Below(int(std::size(Employees)));
            while (!Employees[emp].Active && o.Date.year() > 2025)
                emp = rnd.Below(int(std::size(Employees)));
            // The number is i + 1 zero-padded to six digits after the prefix; every order records
            // userId.
            ins.Row({firstOrder + i, QString("ЗК-%1").arg(i + 1, 6, 10, QChar('0')), o.Date, firstCustomer + o.Customer,
                     firstEmployee + emp, firstCurr + o.Curr, Variant::FromCurrency(o.Rate),
                     rnd.Percent(o.Date < recent ? 95 : 40), userId,
                     rnd.Percent(25) ? Variant(QString::fromUtf8(Pick(rnd, OrderNotes))) : Variant::Null()});
        }
    }
    DBCommit();

    // Order lines: different products in one order; prices of orders in a
    // foreign currency are the list prices converted at the order's rate.
    const int firstLine = ReserveKeys("ORDLINE", orderLines);
    {
        TInsert ins("ORDLINE", {"ORDLINE_ID", "ORD_ID", "CUST_ID", "PROD_ID", "ORDLINE_QTY", "ORDLINE_PRICE",
                                "ORDLINE_SUM"});
        int line = 0;
        for (int i = 0; i < counts.Orders; ++i) {
            const TOrder& o = orders[size_t(i)];
            std::vector<int> chosen;
            // Products are drawn until the order has that many distinct ones; an order has at most
            // 7 lines and there are 48 products, so the loop ends.
            while (int(chosen.size()) < o.Lines) {
                const int p = rnd.Below(int(std::size(Products)));
                if (std::find(chosen.begin(), chosen.end(), p) == chosen.end())
                    chosen.push_back(p);
            }
            for (int p : chosen) {
                const qint64 list = qint64(Products[p].Rubles) * 100;
                // Divides the kopeck price by the rate, rounded half up: list 45000 at rate
                // 1016790 gives (900000000 + 1016790) / 2033580, which is 443 kopecks.
                const qint64 price = o.Curr == 0 ? list : (list * 10000 * 2 + o.Rate) / (2 * o.Rate);
                // Goods of 5000 roubles or more come 1 to 4 at a time; others 1 to 10 in 75% of
                // cases, otherwise a multiple of 5 from 10 to 100.
                const int qty = Products[p].Rubles >= 5000 ? 1 + rnd.Below(4)
                                : rnd.Percent(75)          ? 1 + rnd.Below(10)
                                                           : 5 * (2 + rnd.Below(19));
                // The quantity is stored scaled by 10000 like the currency values; the line also
                // carries the order's customer key.
                ins.Row({firstLine + line++, firstOrder + i, firstCustomer + o.Customer, firstProduct + p,
                         Variant::FromCurrency(qint64(qty) * 10000), Money(price), Money(price * qty)});
            }
        }
        counts.OrderLines = line;
    }
    DBCommit();
    return counts;
}

namespace {

// One statement with its parameters, run and closed.
void Run(const QString& sql, const QList<std::pair<QString, Variant>>& params)
{
    // Closing after the run lets the next Run start on a fresh statement.
    auto q = NewIBSQL();
    q->SQL = QStringList{sql};
    for (const auto& [name, value] : params)
        q->ParamByName(name).SetAsVariant(value);
    q->ExecQuery();
    q->Close();
}

// The login the history triggers record while it lives; none afterwards.
class THistLogin {
public:
    // The destructor clears the login even when an exception leaves the scope, and copying is
    // deleted so the reset happens once.
    explicit THistLogin(const QString& login) { SetHistUser(login); }
    ~THistLogin() { SetHistUser(QString()); }
    THistLogin(const THistLogin&) = delete;
    THistLogin& operator=(const THistLogin&) = delete;
};

}  // namespace

void LeaveDemoHistory()
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select min(ORD_ID) from ORD"};
    q->ExecQuery();
    // A result of 0 is taken as no orders.
    const int order = q->Fields(0).AsLong();
    q->Close();
    if (order == 0)
        throw Error("В демонстрационной базе нет заказов");
    const QString manager = QString::fromUtf8(DemoManagerLogin);
    // The update below finds the employee by this name, so it must match the EMP row loaded from
    // the same array.
    const QString managerName = QString::fromUtf8(Employees[1].Name);  // the senior manager
    // The manager gets a USR row with a key from the USR generator, committed before any history
    // is made.
    Run("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (:USR_ID, :USR_LOGIN, :USR_NAME)",
        {{"USR_ID", ReserveKeys("USR", 1)}, {"USR_LOGIN", manager},
         {"USR_NAME", managerName}});
    DBCommit();
    {
        // This block is the manager's scope: the login is cleared when it ends, before the second
        // login is set.
        THistLogin login(manager);
        Run("update ORD set EMP_ID = (select EMP_ID from EMP where EMP_NAME = :EMP_NAME), ORD_NOTE = :ORD_NOTE "
            "where ORD_ID = :ORD_ID",
            {{"EMP_NAME", managerName},
             {"ORD_NOTE", QString::fromUtf8("Доставка курьером, позвонить за час")},
             {"ORD_ID", order}});
        // The manager's change was made the day before.
        Run("update HIST set HIST_TIME = dateadd(-1 day to HIST_TIME) where HIST_USER = :LOGIN",
            {{"LOGIN", manager}});
        DBCommit();
    }
    // This login lives to the end of the function, so the changes below keep their actual time.
    THistLogin login("demouser");
    // One more of the line's goods: its sum follows, the order's total
    // follows through its trigger, and the total in roubles as a card
    // saving the order computes it.
    Run("update ORDLINE set ORDLINE_QTY = ORDLINE_QTY + 1, ORDLINE_SUM = ORDLINE_PRICE * (ORDLINE_QTY + 1) "
        "where ORDLINE_ID = (select min(ORDLINE_ID) from ORDLINE where ORD_ID = :ORD_ID)",
        {{"ORD_ID", order}});
    // Runs after the line update, so ORD_SUM already holds the new total when the roubles total is
    // computed from it.
    Run("update ORD set ORD_SUMRUB = ORD_SUM * ORD_RATE where ORD_ID = :ORD_ID", {{"ORD_ID", order}});
    DBCommit();
}
