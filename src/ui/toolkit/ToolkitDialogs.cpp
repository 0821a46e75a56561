// The toolkit's dialogs: message, error and input boxes centred over the
// control they concern, and Qt's own dialog texts in Russian.

#include "Toolkit.h"

#include "Error.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

namespace {

// A message box that centres itself over a control once its final size is
// known (the box sizes itself while it is being shown).
class TPositionedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // The control the box centres over once shown; null makes CenterForm centre over the owner
    // window or the screen instead.
    QWidget* Control = nullptr;

protected:
    void showEvent(QShowEvent* event) override
    {
        // The base handler runs first so the box has laid itself out, and CenterForm then measures
        // its final size rather than the pre-layout one.
        QMessageBox::showEvent(event);
        CenterForm(Control, this);
    }
};

// Falls back to the primary screen when the widget is null or reports no screen, so callers always
// get a screen.
QScreen* ScreenOf(QWidget* w)
{
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

}  // namespace

// With no control, the form is centred over its parent's top-level window, or over its screen's
// available area. With a control, it is centred on the control's centre and then pushed back
// inside the work area. Example: a control at global (100,50), 200x20, and a form 300x100 give
// left 100+100-150=50 and top 50+10-50=10; the same control at x=0 gives -50, clamped to 0.
void CenterForm(QWidget* control, QWidget* form)
{
    // The frame geometry includes the title bar and borders, so the whole window is centred, not
    // just its client area.
    const QSize size = form->frameGeometry().size();
    if (!control) {
        QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : nullptr;
        const QRect area = owner ? owner->frameGeometry() : ScreenOf(form)->availableGeometry();
        form->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
        return;
    }
    QPoint p = control->pos();
    // pos() is relative to the parent, so a child control is mapped to global coordinates; a
    // window's pos() already is global.
    if (control->parentWidget() && !control->isWindow())
        p = control->parentWidget()->mapToGlobal(p);
    int left = p.x() + control->width() / 2 - size.width() / 2;
    int top = p.y() + control->height() / 2 - size.height() / 2;
    const QRect work = ScreenOf(control)->availableGeometry();
    if (left < 0)
        left = 0;
    // This runs after the left-edge check, so when both apply the right-edge limit decides.
    if (left + size.width() > work.width())
        left = work.width() - size.width();
    if (top < 0)
        top = 0;
    if (top + size.height() > work.height())
        top = work.height() - size.height();
    form->move(left, top);
}

// Icons is indexed by the message type, so its order has to follow TMsgDlgType's order. The box is
// parented to the control's window, so it stays modal over that window.
int MessageDlgAt(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* control)
{
    static const QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                              QMessageBox::Question};
    TPositionedMessageBox box(control ? control->window() : nullptr);
    box.Control = control;
    box.setIcon(Icons[type]);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(text);
    struct TMap {
        TMsgDlgBtn Btn;
        QMessageBox::StandardButton Std;
        int Result;
    };
    // Each row ties a button flag to its Qt button and its result code; the first loop builds the
    // button set and the second translates exec's answer back.
    static const TMap Map[] = {{mbYes, QMessageBox::Yes, mrYes},
                               {mbNo, QMessageBox::No, mrNo},
                               {mbOK, QMessageBox::Ok, mrOk},
                               {mbCancel, QMessageBox::Cancel, mrCancel}};
    // The set starts empty; flags in the buttons argument with no row in Map add no button.
    QMessageBox::StandardButtons std;
    for (const TMap& m : Map)
        if (buttons & m.Btn)
            std |= m.Std;
    box.setStandardButtons(std);
    const int pressed = box.exec();
    for (const TMap& m : Map)
        if (pressed == m.Std)
            return m.Result;
    return mrCancel;  // closed by Escape or the window's button
}

void ShowErrorBox(const QString& text)
{
    // The active window may be null, in which case the box has no parent.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// Runs a handler and turns its exceptions into error boxes. TAbort ends it silently, Error shows
// its own message, and any other std::exception shows what() decoded as UTF-8. Anything that is
// not a std::exception still propagates.
void Guard(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const TAbort&) {
    } catch (const Error& e) {
        ShowErrorBox(e.Message());
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
}

std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& value, QWidget* parent)
{
    QInputDialog box(parent ? parent->window() : QApplication::activeWindow());
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(value);
    // The dialog's line edit gets the prompt as its accessible name, so assistive tools announce
    // what is being asked.
    if (auto* edit = box.findChild<QLineEdit*>())
        edit->setAccessibleName(prompt);
    // Cancel, Escape and closing the window all end here, so nullopt tells a cancelled dialog
    // apart from an empty answer.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

namespace {

// Qt's Russian texts leave the standard button "OK" in Latin letters; this
// translator, asked before them, gives the Cyrillic "ОК" of the client's own
// dialogs to every message box, input box and button box.
class TCyrillicOkTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Reports itself as non-empty: it loads no file, yet it still has texts to give.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        // A null source is compared as an empty string, so it is never dereferenced.
        const QByteArrayView source(sourceText ? sourceText : "");
        // Only the exact "OK" and its mnemonic form "&OK" are replaced, in every context. Anything
        // else falls through to the base translator, whose empty answer lets Qt ask the next
        // translator.
        if (source == "OK")
            return "ОК";
        if (source == "&OK")
            return "&ОК";
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

}  // namespace

// Installs Qt's own Russian texts when their file loads, and otherwise frees the translator. The
// Cyrillic OK translator is installed in either case, so OK stays Cyrillic even without the file.
// The return value reports only whether Qt's file loaded.
bool LoadRussianTranslation(QApplication& app)
{
    // Installed last, asked first.
    auto* translator = new QTranslator(&app);
    // The file looked for is named "qtbase" with "_" and the Russian locale's name, in Qt's
    // translations directory.
    const bool loaded = translator->load(QLocale(QLocale::Russian), "qtbase", "_",
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        app.installTranslator(translator);
    else
        delete translator;
    app.installTranslator(new TCyrillicOkTranslator(&app));
    return loaded;
}
