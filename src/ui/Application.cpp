/*
 * Catches Error and std::exception from event delivery and shows each message in an error box.
 */
#include "Application.h"

#include "Error.h"
#include "Toolkit.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        ShowErrorBox(e.Message());
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
    // The event counts as not handled after an error.
    return false;
}
