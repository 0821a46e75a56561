#include "LoginForm.h"

#include "Error.h"
#include "History.h"
#include "IBSQL.h"
#include "LiveEvents.h"
#include "Obj.h"
#include "Session.h"
#include "Toolkit.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

TLoginForm* LoginForm = nullptr;

namespace {

// An edit with its label just above it.
QLineEdit* LabeledEdit(QWidget* parent, const QString& caption, int left, int top)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(left, top, 233, 21);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    label->adjustSize();
    label->move(left, top - label->height() - 3);
    return edit;
}

}  // namespace

TLoginForm::TLoginForm(QWidget* AOwner) : QDialog(AOwner)
{
    setWindowTitle("Авторизация");
    setFixedSize(284, 161);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FQuery = NewIBSQL();
    FQuery->SQL << "select USR_ID, USR_LOGIN, USR_NAME from USR where USR_LOGIN = :USR_LOGIN";

    leLogin = LabeledEdit(this, "Логин", 24, 29);
    leLogin->setText("demouser");
    lePass = LabeledEdit(this, "Пароль", 24, 77);
    lePass->setEnabled(false);
    lePass->setEchoMode(QLineEdit::Password);
    pb = new QProgressBar(this);
    pb->setGeometry(24, 112, 233, 2);
    pb->setTextVisible(false);
    pb->setValue(0);
    btOk = new QPushButton("ОК", this);
    btOk->setGeometry(101, 123, 75, 25);
    btOk->setDefault(true);
    btCancel = new QPushButton("Отмена", this);
    btCancel->setGeometry(182, 123, 75, 25);
    btCancel->setAutoDefault(false);
    connect(btOk, &QPushButton::clicked, this, [this] { Guard([this] { OkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    leLogin->setFocus();
    LoginForm = this;
}

TLoginForm::~TLoginForm()
{
    if (LoginForm == this)
        LoginForm = nullptr;
}

void TLoginForm::OkClick()
{
    try {
        Login();
    } catch (const Error& e) {
        ShowErrorBox(e.Message());
    }
}

void TLoginForm::Login()
{
    setResult(mrNone);
    pb->setValue(0);
    Connect();
    // Any failure after the connection was made leaves the session as it was
    // before the try: no catalogue, no connection.
    struct TCleanup {
        TIBSQL& Query;
        bool Done = false;
        ~TCleanup()
        {
            LoadProgress = nullptr;
            Query.Close();
            if (Done)
                return;
            FreeMeta();
            try {
                Disconnect();
            } catch (const Error&) {
                // the error that ended the login is the one the user sees
            }
        }
    } cleanup{*FQuery};
    FQuery->ParamByName("USR_LOGIN").SetAsString(leLogin->text());
    FQuery->ExecQuery();
    if (FQuery->Eof())
        throw Error("Неверный логин или пароль");
    LoadProgress = [this](int position, int maximum) {
        pb->setMaximum(maximum);
        pb->setValue(position);
    };
    LoadMeta();
    UserId = FQuery->FieldByName("USR_ID").AsLong();
    UserName = FQuery->FieldByName("USR_NAME").AsString();
    // The history triggers record this login for this connection's changes.
    SetHistUser(leLogin->text());
    const QString historyProblem = SwitchOffBrokenHistory();
    // Open windows follow other users' changes of their tables.
    StartLiveEvents();
    cleanup.Done = true;
    done(mrOk);
    // The work goes on without history; the user learns why.
    if (!historyProblem.isEmpty())
        MessageDlgAt(historyProblem, mtWarning, mbOK, nullptr);
}
