#pragma once

// The login dialog: connects, checks that the login name exists and loads
// the catalogue, moving its progress bar one step per object.

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TIBSQL;

class TLoginForm : public QDialog {
public:
    explicit TLoginForm(QWidget* AOwner);
    ~TLoginForm() override;

    QLineEdit* leLogin;
    QLineEdit* lePass;
    QProgressBar* pb;
    QPushButton* btOk;
    QPushButton* btCancel;

    // The OK button: logs in, or shows why not and stays open.
    void OkClick();

private:
    void Login();
    std::unique_ptr<TIBSQL> FQuery;
};

// The dialog while it is shown (the progress routine reaches its bar).
extern TLoginForm* LoginForm;
