#pragma once

#include <QApplication>

// The client's application object: any error that escapes an event handler
// is shown in one error box and the program carries on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
