/*
 * Sets up the application object, which catches exceptions that escape event dispatch and shows
 * them in an error box instead of ending the program. It also turns SIGTERM, SIGINT and SIGHUP
 * into an exit of the event loop: the handler writes the signal number into one end of a socket
 * pair, and a QSocketNotifier on the other end reads it inside the loop.
 */
#include "Application.h"

#include "Error.h"
#include "Toolkit.h"
#include "WinCard.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void OnTerminationSignal(int sig)
{
    const char byte = char(sig);
    // Writes into end 0 of the socket pair. The notifier reads from end 1.
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[0], &byte, 1);
}

}  // namespace

// The rooms wired together: the grids open the card room's windows.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { RegisterGridCards(); }

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        ShowErrorBox(e.Message());
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
    // Reached only after an error was shown. The event counts as not handled.
    return false;
}

void TApplication::QuitOnTerminationSignals()
{
    // If the socket pair cannot be made, no handlers are installed and the signals keep their
    // previous behaviour.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char sig = 0;
        // The exit code is 128 plus the signal number. Example: SIGTERM (15) gives 143.
        if (::read(SignalPipe[1], &sig, 1) == 1)
            QCoreApplication::exit(128 + sig);
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}
