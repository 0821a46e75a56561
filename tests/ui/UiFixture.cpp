#include "UiFixture.h"

#include "Tbl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {
QList<QPointer<QTimer>> PendingAnswers;
}

void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(qApp);
    PendingAnswers << timer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        PendingAnswers.removeAll(timer);
        act(modal);
    });
    timer->start(10);
}

void AnswerMessageBoxes(std::vector<TAnswer> answers)
{
    if (answers.empty())
        return;
    WhenModal([answers](QWidget* w) mutable {
        const TAnswer answer = answers.front();
        answers.erase(answers.begin());
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << w->metaObject()->className();
            w->close();
            return;
        }
        if (answer.Text)
            *answer.Text = box->text();
        if (QAbstractButton* b = box->button(answer.Button))
            b->click();
        else {
            ADD_FAILURE() << "the message box has no such button: " << box->text().toStdString();
            box->reject();
        }
        AnswerMessageBoxes(std::move(answers));
    });
}

void DropPendingAnswers()
{
    for (const QPointer<QTimer>& t : PendingAnswers)
        if (t) {
            ADD_FAILURE() << "a dialog the test expected never came";
            delete t;
        }
    PendingAnswers.clear();
}

void ProcessEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        // Windows closed by the user go once control is back in the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void UiTest::SetUp()
{
    SessionTest::SetUp();
    Ex = BuildExampleCatalogue();
    Window = std::make_unique<QWidget>();
    Window->resize(640, 400);
    Window->show();
}

void UiTest::TearDown()
{
    DropPendingAnswers();
    Window.reset();
    DevMode = false;
    SessionTest::TearDown();
}

int UiTest::MakeGrid(TObj* obj, const std::vector<TFld*>& fields, bool isDefault)
{
    TTbl tbl;
    tbl.Id = GenId("TBL_ID");
    tbl.Obj = obj;
    tbl.Capt = obj->Capt;
    tbl.Name = obj->Table + "_GRID" + QString::number(tbl.Id);
    tbl.Default = isDefault;
    tbl.CreateTbl();
    for (TFld* fld : fields) {
        auto node = std::make_unique<TTblFld>();
        node->Fld = fld;
        tbl.TblFld->Add(std::move(node));
    }
    tbl.SaveTree();
    DBCommit();
    return tbl.Id;
}

void UiTest::FillNames(const char* table, const char* field, int count, const QString& prefix)
{
    auto q = NewIBSQL();
    q->SQL << QString("insert into %1 (%1_ID, %2) values (gen_id(%1_ID, 1), :NAME)").arg(table, field);
    for (int i = 1; i <= count; ++i) {
        q->ParamByName("NAME").SetAsString(QString("%1 %2").arg(prefix).arg(i, 5, 10, QChar('0')));
        q->ExecQuery();
        q->Close();
    }
    DBCommit();
}
