/*
 * Collects an alert's texts, style, buttons and accessory widget, then builds a fresh QMessageBox
 * from them for each showing. Both ways of showing first consult a process-wide responder and, if
 * one is set, take its answer without building a box. Otherwise the box runs in a nested event
 * loop or opens as a sheet, and the clicked button is turned into a response by its position.
 * Before the box is destroyed, the accessory is taken out of it, so one alert can be shown
 * repeatedly.
 */
#include "Alert.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace platform {

// Held through a shared_ptr, so a setter called on one copy of an Alert is seen by its other
// copies.
struct Alert::Private
{
    QString messageText;
    QString informativeText;
    QString windowTitle;
    Style style = Style::Warning;
    bool floating = false;
    QStringList buttonTitles;
    // Becomes null by itself when the widget is deleted elsewhere, for instance along with a
    // parent.
    QPointer<QWidget> accessory;

    ~Private()
    {
        // A widget without a parent belongs to the alert; one that has a parent is left for that
        // parent to delete.
        if (accessory && !accessory->parent())
            delete accessory.data();
    }
};

namespace {

// The user-info keys whose texts explain an error further.
constexpr const char *FailureReasonErrorKey = "NSLocalizedFailureReason";
constexpr const char *RecoverySuggestionErrorKey = "NSLocalizedRecoverySuggestion";

// A function-local static is built on first use, so a responder can be set even during static
// initialisation.
Alert::Responder &responderSlot()
{
    static Alert::Responder responder;
    return responder;
}

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::Informational:
        return QMessageBox::Information;
    case Alert::Style::Critical:
        return QMessageBox::Critical;
    case Alert::Style::Warning:
        break;
    }
    return QMessageBox::Warning;
}

// QMessageBox has no place for an extra widget: put it between the texts and the buttons.
void placeAccessory(QMessageBox *box, QWidget *accessory)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    auto *buttons = box->findChild<QDialogButtonBox *>();
    // An index of -1 covers a missing grid, a missing button box and a button box outside the
    // grid; the accessory then goes wherever the layout appends it.
    const int index = grid && buttons ? grid->indexOf(buttons) : -1;
    if (index < 0) {
        if (box->layout())
            box->layout()->addWidget(accessory);
        accessory->show();
        return;
    }
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The position must be read before the buttons are removed. With buttons in row 2, the
    // accessory takes row 2 and the buttons move to row 3 with their old column and spans.
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(buttons);
    // Aligned with the texts, which sit right of the icon when there is one.
    const int textColumn = grid->columnCount() > 1 ? 1 : 0;
    grid->addWidget(accessory, row, textColumn, 1, grid->columnCount() - textColumn);
    grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
    accessory->show();
}

} // namespace

Alert::Alert()
    : d(std::make_shared<Private>())
{ }

Alert::~Alert() = default;

QString Alert::messageText() const
{
    return d->messageText;
}

void Alert::setMessageText(const QString &text)
{
    d->messageText = text;
}

QString Alert::informativeText() const
{
    return d->informativeText;
}

void Alert::setInformativeText(const QString &text)
{
    d->informativeText = text;
}

QString Alert::windowTitle() const
{
    return d->windowTitle;
}

void Alert::setWindowTitle(const QString &title)
{
    d->windowTitle = title;
}

Alert::Style Alert::alertStyle() const
{
    return d->style;
}

void Alert::setAlertStyle(Style style)
{
    d->style = style;
}

bool Alert::isFloating() const
{
    return d->floating;
}

void Alert::setFloating(bool floating)
{
    d->floating = floating;
}

void Alert::addButtonWithTitle(const QString &title)
{
    d->buttonTitles.append(title);
}

QStringList Alert::buttonTitles() const
{
    return d->buttonTitles;
}

QWidget *Alert::accessoryView() const
{
    return d->accessory;
}

void Alert::setAccessoryView(QWidget *view)
{
    // Setting the same widget again must stop here, or the delete below would destroy the very
    // widget being set.
    if (d->accessory == view)
        return;
    if (d->accessory && !d->accessory->parent())
        delete d->accessory.data();
    d->accessory = view;
    // Having no parent is what marks the widget as owned by the alert, both here and in the
    // destructor of Private.
    if (view)
        view->setParent(nullptr);
}

namespace {

// QMessageBox sets its own window flags when it shows, so the hint goes on its native window.
class FloatOnShow : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (QWindow *handle = static_cast<QWidget *>(watched)->windowHandle())
                handle->setFlag(Qt::WindowStaysOnTopHint, true);
        }
        // Returning false lets the box handle the event as usual.
        return false;
    }
};

// One showing of an alert: the dialog and the buttons in the order they were added.
struct Showing
{
    QMessageBox *box = nullptr;
    // Kept separately because the button box may arrange buttons by role in the platform's own
    // order, while responses count in the order of adding.
    QList<QAbstractButton *> buttons;
};

Showing makeBox(Alert::Private &d, QWidget *parent)
{
    Showing showing;
    auto *box = new QMessageBox(parent);
    showing.box = box;
    box->setIcon(iconFor(d.style));
    if (!d.windowTitle.isEmpty())
        box->setWindowTitle(d.windowTitle);
    // File names may look like markup; show texts exactly as given.
    box->setTextFormat(Qt::PlainText);
    box->setText(d.messageText);
    box->setInformativeText(d.informativeText);
    // The texts can be selected and copied, as the desktop's own message dialogs allow: an
    // error's words are what a user passes on.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label is looked up by Qt's internal object name after the text is set; without
    // informative text there may be none.
    if (auto *informative =
            box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // The default button goes into a copy, so buttonTitles() stays empty for an alert that was
    // given none.
    QStringList titles = d.buttonTitles;
    if (titles.isEmpty())
        titles.append(QCoreApplication::translate("QPlatformTheme", "OK"));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const bool isCancel = titles[i] == QLatin1String("Cancel");
        // Being first outranks the title: "Delete", "Cancel", "Keep" get the accept, reject and
        // action roles, but a "Cancel" added first gets the accept role and is still the escape
        // button.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : isCancel                              ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
        QPushButton *button = box->addButton(titles[i], role);
        showing.buttons.append(button);
        if (i == 0)
            box->setDefaultButton(button);
        if (isCancel)
            box->setEscapeButton(button);
    }
    if (d.accessory)
        placeAccessory(box, d.accessory);
    // The box is the filter's parent, so the filter goes away with it.
    if (d.floating)
        box->installEventFilter(new FloatOnShow(box));
    return showing;
}

int responseOf(const Showing &showing)
{
    // clickedButton() is null when no button answered, which gives index -1 and Aborted; the
    // second button has index 1 and gives 1001. The box must still exist here.
    const qsizetype index = showing.buttons.indexOf(showing.box->clickedButton());
    return index < 0 ? Alert::Aborted : Alert::FirstButtonReturn + int(index);
}

void finishShowing(Alert::Private &d, const Showing &showing)
{
    // Unparenting keeps the box from deleting the accessory with itself. The parent is compared
    // because a completion may already have shown the alert again, moving the widget into a newer
    // box that must keep it.
    if (d.accessory && d.accessory->parent() == showing.box)
        d.accessory->setParent(nullptr);
}

} // namespace

int Alert::runModal()
{
    // Works on a copy, so a responder that replaces itself through setResponder() does not destroy
    // the function being run.
    if (Responder responder = responderSlot())
        return responder(*this);
    Showing showing = makeBox(*d, nullptr);
    showing.box->setWindowModality(Qt::ApplicationModal);
    showing.box->exec();
    // The response and the accessory are both taken from the box before it is deleted.
    const int response = responseOf(showing);
    finishShowing(*d, showing);
    delete showing.box;
    return response;
}

void Alert::beginSheetModalForWindow(QWidget *window, Completion completion)
{
    if (Responder responder = responderSlot()) {
        // The answer is queued rather than given at once, so the completion runs after this call,
        // as with a real sheet. The captured copy keeps the alert's state alive until then.
        mainQueue().async([alert = *this, responder, completion = std::move(completion)] {
            const int response = responder(alert);
            if (completion)
                completion(response);
        });
        return;
    }
    Showing showing = makeBox(*d, window);
    showing.box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The box has to outlive its closing, since the handler below still reads the clicked button
    // and releases the accessory.
    showing.box->setAttribute(Qt::WA_DeleteOnClose, false);
    // The sheet keeps the alert alive until it is answered.
    QObject::connect(showing.box, &QDialog::finished, showing.box,
                     [showing, keep = d, completion = std::move(completion)] {
                         const int response = responseOf(showing);
                         if (completion)
                             completion(response);
                         finishShowing(*keep, showing);
                         // Deletion is deferred because this handler runs inside a signal the box
                         // itself is emitting.
                         showing.box->deleteLater();
                     });
    showing.box->open();
}

void Alert::presentError(const Error &error, QWidget *window)
{
    if (error.isNull())
        return;
    Alert alert;
    alert.setAlertStyle(Style::Critical);
    alert.setMessageText(error.localizedDescription());
    const QVariantMap info = error.userInfo();
    QStringList details;
    for (const char *key : {FailureReasonErrorKey, RecoverySuggestionErrorKey}) {
        const QString text = info.value(QLatin1String(key)).toString();
        // A detail that merely repeats the message is dropped; when both remain, the reason stands
        // on the line above the suggestion.
        if (!text.isEmpty() && text != alert.messageText())
            details.append(text);
    }
    alert.setInformativeText(details.join(QLatin1Char('\n')));
    alert.addButtonWithTitle(QCoreApplication::translate("QPlatformTheme", "OK"));
    // The local alert may go out of scope while the sheet is open, as the sheet's handler shares
    // its state.
    if (window)
        alert.beginSheetModalForWindow(window, {});
    else
        alert.runModal();
}

void Alert::setResponder(Responder responder)
{
    responderSlot() = std::move(responder);
}

bool Alert::hasResponder()
{
    return bool(responderSlot());
}

bool Alert::canBeAnswered()
{
    if (hasResponder())
        return true;
    // The cast fails without an application object or with a plain QCoreApplication, so the
    // screens are queried only in a GUI program.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ||
        QGuiApplication::screens().isEmpty())
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace platform
