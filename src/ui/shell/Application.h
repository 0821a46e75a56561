#pragma once

#include <QApplication>

// The client's application object: any error that escapes an event handler
// is shown in one error box and the program carries on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // SIGTERM, SIGINT and SIGHUP end every event loop, so that the program
    // tears down as after "Выход". Installed before the first connection:
    // the embedded engine otherwise takes these signals for itself and the
    // program never ends.
    void QuitOnTerminationSignals();
};
