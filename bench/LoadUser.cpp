#include "LoadUser.h"

#include "BenchFigures.h"
#include "BusyRun.h"
#include "Ctrl.h"
#include "Error.h"
#include "History.h"
#include "LoadRecord.h"
#include "Obj.h"
#include "Schema.h"
#include "Session.h"
#include "WinCard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <functional>
#include <random>

namespace {

const QString LostUpdateQuestion = "Пока карточка была открыта, другой пользователь изменил";

// Answers the boxes a save brings up, as the user at the keyboard would: the
// question about another user's change with the answer chosen for this save;
// any other box is unexpected, noted and closed.
class TAnswerer {
public:
    TAnswerer()
    {
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Answer(); });
        FTimer.start(1);
    }
    void Expect(QMessageBox::StandardButton lostUpdate)
    {
        FLostUpdate = lostUpdate;
        Asked.clear();
        Unexpected.clear();
    }
    QString Asked;       // the question answered during the save
    QString Unexpected;  // the text of a box nobody expected

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->objectName() == BusyWindowName)
            return;
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box && box->text().startsWith(LostUpdateQuestion) && box->button(FLostUpdate)) {
            Asked = box->text();
            box->button(FLostUpdate)->click();
            return;
        }
        Unexpected = box ? box->text() : QString(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer FTimer;
    QMessageBox::StandardButton FLostUpdate = QMessageBox::Cancel;
};

void Walk(TWinCtrl* w, const std::function<void(TWinCtrl*)>& f)
{
    f(w);
    for (const auto& child : *w)
        Walk(child.get(), f);
}

// What the card's save writes: for a new record the values it inherited or
// took by default, then every changed editor of a stored field, as the
// card's own statement takes them.
QList<std::pair<QString, QString>> WrittenValues(const TWinAtr& atr)
{
    QList<std::pair<const TFld*, Variant>> values;
    const auto set = [&](const TFld* fld, const Variant& v) {
        for (auto& [f, value] : values)
            if (f == fld) {
                value = v;
                return;
            }
        values.append({fld, v});
    };
    if (atr.NewCard)
        for (const auto& entry : atr.FldValueList)
            if (!entry->Fld->Virt && entry->Fld != atr.FldPK)
                set(entry->Fld, entry->Value);
    Walk(atr.RootWinCtrl.get(), [&](TWinCtrl* w) {
        const TFld* fld = w->Ctrl->Fld;
        if (w->Modified && IsEditorCtrl(w->Ctrl->CtrlType) && fld && !fld->Virt && fld != atr.FldPK)
            set(fld, w->GetValue());
    });
    QList<std::pair<QString, QString>> out;
    for (const auto& [fld, v] : values)
        out.append({fld->Field, ValueText(fld, v)});
    return out;
}

TObj* ObjOf(const QString& table)
{
    TObj* obj = ObjList->GetObjByTable(table);
    if (!obj)
        throw Error("the catalogue has no object " + table);
    return obj;
}

TObjLink* LinkOf(TObj* child, const QString& field)
{
    TObjLink* link = child->ParentList->GetByFld(child->FldList->GetFldByFldName(field));
    if (!link)
        throw Error("no link " + child->Table + "." + field);
    return link;
}

std::vector<int> Keys(const QString& sql, int param = 0)
{
    std::vector<int> keys;
    auto q = NewIBSQL();
    q->SQL = QStringList{sql};
    if (param)
        q->ParamByName("ID").SetAsInteger(param);
    TQueryCloser closer(*q);
    for (q->ExecQuery(); !q->Eof(); q->Next())
        keys.push_back(q->Fields(0).AsLong());
    return keys;
}

// As the login dialog logs in: the login checked, the catalogue loaded, the
// login set for the history triggers.
void LogIn(const TUserArgs& a)
{
    SetLogin(*Database, a.Database, "SYSDBA", a.Password);
    Database->Open();
    Transaction->StartTransaction();
    Connected = true;
    auto q = NewIBSQL();
    q->SQL = QStringList{"select USR_ID, USR_NAME from USR where USR_LOGIN = :USR_LOGIN"};
    q->ParamByName("USR_LOGIN").SetAsString(LoadLogin(a.User));
    q->ExecQuery();
    if (q->Eof())
        throw Error("Неверный логин или пароль");
    LoadMeta();
    UserId = q->FieldByName("USR_ID").AsLong();
    UserName = q->FieldByName("USR_NAME").AsString();
    q->Close();
    SetHistUser(LoadLogin(a.User));
    const QString problem = SwitchOffBrokenHistory();
    if (!problem.isEmpty())
        throw Error(problem);
}

class TUser {
public:
    explicit TUser(const TUserArgs& a)
        : FArgs(a), FRandom(std::random_device{}()), FOrd(ObjOf("ORD")), FLine(ObjOf("ORDLINE")),
          FOrdCust(LinkOf(FOrd, "CUST_ID")), FLineOrd(LinkOf(FLine, "ORD_ID")), FLog(a.Log)
    {
        if (!FLog.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error("cannot write " + a.Log);
        FCustomers = Keys("select CUST_ID from CUST");
        FProducts = Keys("select PROD_ID from PROD");
        if (FCustomers.empty() || FProducts.empty() || FArgs.HotOrders.isEmpty())
            throw Error("the database has no customers, products or orders to work on");
    }

    void Run()
    {
        const qint64 start = NowNs();
        const qint64 end = start + qint64(FArgs.Seconds) * 1000000000;
        while (NowNs() < end) {
            const int dice = Draw(0, 99);
            if (dice < 25)
                AddOrder();
            else if (dice < 80)
                ChangeLine();
            else
                ChangeNote();
        }
        Write(QString("period\t%1\t%2\t%3").arg(FArgs.User).arg(start).arg(NowNs()));
    }

private:
    int Draw(int from, int to) { return std::uniform_int_distribution<int>(from, to)(FRandom); }
    template <typename T>
    T Any(const std::vector<T>& v) { return v[size_t(Draw(0, int(v.size()) - 1))]; }

    // A card as a grid opens it, owned by the user's main window.
    std::unique_ptr<TWinCard> NewCard(TObj* obj)
    {
        auto card = std::make_unique<TWinCard>(&FWindow, &FWindow, nullptr);
        card->InitByUser(obj, UserId);
        return card;
    }

    static TWinCtrl* Editor(TWinCard& card, const QString& field)
    {
        TWinCtrl* w = card.WinAtr->GetWinCtrlByFldName(field);
        if (!w)
            throw Error("the card of " + card.Card->Obj->Table + " has no editor of " + field);
        return w;
    }

    // The time the user looks at the card before saving.
    void Think()
    {
        if (FArgs.ThinkMs > 0)
            QThread::msleep(unsigned(Draw(0, FArgs.ThinkMs)));
    }

    // A quantity of 1 to 100 with three decimals, a price with two, each in
    // the currency's scale.
    Variant Quantity() { return Variant::FromCurrency(qint64(Draw(1000, 100000)) * 10); }
    Variant Price() { return Variant::FromCurrency(qint64(Draw(100, 1000000)) * 100); }

    // Runs one save of the card and logs it: acknowledged with what it wrote,
    // or refused with its message. True when acknowledged.
    bool Save(TWinCard& card, const QString& action, const std::function<void()>& save)
    {
        TSaveRecord r;
        r.User = FArgs.User;
        r.Action = action;
        r.Table = card.Card->Obj->Table;
        r.Inserted = card.WinAtr->NewCard;
        r.Values = WrittenValues(*card.WinAtr);
        // Half the users who meet another's change save over it, half go back.
        FAnswerer.Expect(Draw(0, 1) ? QMessageBox::Yes : QMessageBox::Cancel);
        r.Start = NowNs();
        try {
            save();
            r.Acknowledged = true;
            if (!FAnswerer.Asked.isEmpty()) {
                r.Conflict = TConflict::LostUpdateOverride;
                r.Message = FAnswerer.Asked;
            }
        } catch (const TAbort&) {
            r.Conflict = FAnswerer.Asked.isEmpty() ? TConflict::Other : TConflict::LostUpdateRefused;
            r.Message = FAnswerer.Asked.isEmpty() ? QString("given up without a question") : FAnswerer.Asked;
        } catch (const Error& e) {
            r.Conflict = ConflictOf(e.Message());
            r.Message = e.Message();
        }
        r.End = NowNs();
        if (!FAnswerer.Unexpected.isEmpty()) {
            r.Acknowledged = false;
            r.Conflict = TConflict::Other;
            r.Message = "an unexpected box: " + FAnswerer.Unexpected;
        }
        r.Key = card.WinAtr->RecId();
        if (r.Inserted && r.Acknowledged)
            r.Values.prepend({card.WinAtr->FldPK->Field, "=" + QString::number(r.Key)});
        // A save that had nothing to write is no save.
        if (!r.Values.isEmpty() || !r.Acknowledged)
            Write(r.ToLine());
        return r.Acknowledged;
    }

    // A new order of a customer, as from the customer's orders: its number
    // (now and then forgotten at first), a note, then 1 to 5 lines added
    // through its detail grid, then OK.
    void AddOrder()
    {
        auto order = NewCard(FOrd);
        order->WinAtr->InitParentValues(FOrdCust, Any(FCustomers));
        order->WinAtr->InitDefaultValues();
        const int seq = ++FSeq;
        Editor(*order, "ORD_NOTE")->SetValue(Variant(QString("Новый %1/%2").arg(FArgs.User).arg(seq)));
        Think();
        if (Draw(0, 9) == 0)
            Save(*order, "add-order", [&] { order->OkClick(); });
        Editor(*order, "ORD_NUM")->SetValue(Variant(QString("Н-%1-%2").arg(FArgs.User).arg(seq)));
        const int lines = Draw(1, 5);
        for (int i = 0; i < lines; ++i) {
            // Adding a line to an order not saved yet saves the order first.
            if (order->WinAtr->NewCard && !Save(*order, "add-order", [&] { order->WinDetBook->OnNewRecord(nullptr); }))
                return;
            auto line = NewCard(FLine);
            line->WinAtr->InitParentValues(FLineOrd, order->WinAtr->RecId());
            line->WinAtr->InitDefaultValues();
            Editor(*line, "PROD_ID")->SetValue(Variant(Any(FProducts)));
            Editor(*line, "ORDLINE_QTY")->SetValue(Quantity());
            Think();
            if (Save(*line, "add-line", [&] { line->OkClick(); }))
                order->WinDetBook->OnAfterChange(nullptr);
        }
        Save(*order, "order-total", [&] { order->OkClick(); });
    }

    // A line of one of the few orders everyone works on: its quantity, now
    // and then its price too; then the order's card is saved with its new
    // totals.
    void ChangeLine()
    {
        const int orderId = FArgs.HotOrders[Draw(0, int(FArgs.HotOrders.size()) - 1)];
        auto order = NewCard(FOrd);
        order->SetRecId(orderId);
        const std::vector<int> lines = Keys("select ORDLINE_ID from ORDLINE where ORD_ID = :ID", orderId);
        if (lines.empty())
            return;
        auto line = NewCard(FLine);
        line->SetRecId(Any(lines));
        Think();
        Editor(*line, "ORDLINE_QTY")->SetValue(Quantity());
        if (Draw(0, 2) == 0)
            Editor(*line, "ORDLINE_PRICE")->SetValue(Price());
        if (!Save(*line, "change-line", [&] { line->OkClick(); }))
            return;
        order->WinDetBook->OnAfterChange(nullptr);
        Save(*order, "order-total", [&] { order->OkClick(); });
    }

    void ChangeNote()
    {
        const int orderId = FArgs.HotOrders[Draw(0, int(FArgs.HotOrders.size()) - 1)];
        auto order = NewCard(FOrd);
        order->SetRecId(orderId);
        Think();
        Editor(*order, "ORD_NOTE")->SetValue(Variant(QString("Изменил %1/%2").arg(FArgs.User).arg(++FSeq)));
        Save(*order, "change-note", [&] { order->OkClick(); });
    }

    void Write(const QString& line)
    {
        const QByteArray bytes = (line + "\n").toUtf8();
        if (FLog.write(bytes) != bytes.size() || !FLog.flush())
            throw Error("cannot write " + FArgs.Log);
    }

    TUserArgs FArgs;
    std::mt19937 FRandom;
    TObj* FOrd;
    TObj* FLine;
    TObjLink* FOrdCust;
    TObjLink* FLineOrd;
    QFile FLog;
    std::vector<int> FCustomers;
    std::vector<int> FProducts;
    QWidget FWindow;
    TAnswerer FAnswerer;
    int FSeq = 0;
};

}  // namespace

QString LoadLogin(int user) { return QString("load%1").arg(user, 2, 10, QChar('0')); }

QStringList UserCommandLine(const TUserArgs& a)
{
    QStringList hot;
    for (int id : a.HotOrders)
        hot << QString::number(id);
    return {"--load-user", QString::number(a.User), a.Database, a.Log, QString::number(a.Seconds),
            QString::number(a.ThinkMs), hot.join(',')};
}

bool ParseUserCommandLine(const QStringList& args, TUserArgs& a)
{
    const qsizetype at = args.indexOf("--load-user");
    if (at < 0 || args.size() < at + 7)
        return false;
    a.User = args[at + 1].toInt();
    a.Database = args[at + 2];
    a.Log = args[at + 3];
    a.Seconds = args[at + 4].toInt();
    a.ThinkMs = args[at + 5].toInt();
    for (const QString& id : args[at + 6].split(',', Qt::SkipEmptyParts))
        a.HotOrders << id.toInt();
    a.Password = qEnvironmentVariable("MILENTRA_FB_PASSWORD");
    return true;
}

int RunUser(const TUserArgs& a)
{
    const QString name = "load_bench user " + LoadLogin(a.User);
    try {
        InitSession();
        LogIn(a);
        {
            TUser user(a);
            user.Run();
        }
        FreeMeta();
        Transaction->Commit();
        Database->Close();
        DoneSession();
        return 0;
    } catch (...) {
        return BenchFailed(name.toUtf8().constData());
    }
}
