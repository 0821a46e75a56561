/*
 * Runs a job on a worker thread while the GUI thread spins a local event loop. It spins first for
 * BusyDelayMs with user input held back. If the job is still running, it then spins under a modal
 * busy dialog whose cancel button calls the caller's hook.
 */
#include "BusyRun.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

int BusyDelayMs = 400;
const char* const BusyWindowName = "BusyWindow";

bool RunBusy(QWidget* AParent, const QString& AText, const std::function<void()>& AWork,
             const std::function<void()>& ACancel)
{
    std::exception_ptr error;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    // Captures locals by reference; the join below keeps them alive for the thread's whole run.
    std::thread worker([&] {
        try {
            AWork();
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        // Queued, so the quit runs on the GUI thread inside the loop, after finished is already
        // set.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // A short run: the windows are drawn, input waits for its end.
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(BusyDelayMs);
    // Returns at the delay's end or at the worker's quit, whichever comes first.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    delay.stop();

    bool cancelled = false;
    if (!finished) {
        QProgressDialog busy(AText, "Отмена", 0, 0, AParent);
        busy.setWindowTitle("Подождите");
        busy.setObjectName(BusyWindowName);
        busy.setWindowModality(Qt::ApplicationModal);
        busy.setMinimumDuration(0);
        busy.setAutoClose(false);
        QObject::connect(&busy, &QProgressDialog::canceled, &busy, [&] {
            cancelled = true;
            if (ACancel)
                ACancel();
        });
        busy.show();
        while (!finished)
            loop.exec();
    }
    worker.join();
    // An error from the job is rethrown only when the user did not cancel.
    if (error && !cancelled)
        std::rethrow_exception(error);
    return !cancelled || !error;
}
