/*
 * Checks the button codes, texts, window behaviour and lifetime of alerts, both with real message
 * boxes and with a responder that answers in their place. Tests that block in runModal() first arm
 * a polling timer, which finds the visible box and acts on it from inside the modal event loop.
 * Sheets return at once, so those tests look up the box directly, click a button and then spin the
 * event loop until the completion has run. The responder is shared by all alerts and is therefore
 * cleared after each test.
 */
#include "platform/desktop/Alert.h"
#include "platform/runtime/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using platform::Alert;

namespace {

// Returns the first visible message box among the top-level widgets, or null. Hidden boxes that
// are still waiting to be deleted don't count, so null also means that an answered alert has left
// the screen.
QMessageBox *visibleBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Compares the whole button text exactly and returns null if nothing matches. Callers click the
// result directly, so the title must be one the alert really has.
QPushButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Acts on the alert once it is on screen; polls, since exec() only returns after an answer.
void whenShown(std::function<void(QMessageBox *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QMessageBox *box = visibleBox()) {
            // The timer has no parent and must free itself. Deletion is deferred because this code
            // runs inside the timer's own signal.
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
}

// The order of the buttons fixes their codes: Replace is the first return value, Cancel the second
// and Keep Both the third. The tags in both texts would vanish from view if a label treated them
// as rich text.
Alert threeButtonAlert()
{
    Alert alert;
    alert.setMessageText(QStringLiteral("Replace \"<b>a</b>.txt\"?"));
    alert.setInformativeText(QStringLiteral("An item named \"<i>a</i>.txt\" already exists."));
    alert.addButtonWithTitle(QStringLiteral("Replace"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.addButtonWithTitle(QStringLiteral("Keep Both"));
    return alert;
}

} // namespace

// Qt Test runs each private slot as a test, except cleanup() and the _data slots, which supply
// rows to the test of the same name.
class TestAlert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void responderAnswersWithoutShowing();
    void responderAnswersSheetsLater();
    void modalReturnsTheClickedButton_data();
    void modalReturnsTheClickedButton();
    void alertWithoutButtonsHasOk();
    void sheetShowsOnItsWindowAndCompletes();
    void accessorySitsBetweenTextsAndButtons();
    void sheetKeepsTheAlertAlive();
    void floatingAlertStaysOnTop();
    void presentErrorShowsDescriptionAndReason_data();
    void presentErrorShowsDescriptionAndReason();
    void presentErrorAsSheetOnItsWindow();
};

// Runs after every test and data row, also after a failed one. Responders capture locals of the
// test by reference, so one left installed would refer to dead variables and also keep later tests
// from showing real boxes.
void TestAlert::cleanup()
{
    Alert::setResponder({});
}

void TestAlert::responderAnswersWithoutShowing()
{
    QStringList seen;
    // The -1 matches no button code, so a box on screen at this moment makes the comparison below
    // fail.
    Alert::setResponder([&](const Alert &alert) {
        seen = alert.buttonTitles();
        seen.prepend(alert.messageText());
        // Nothing is on screen while the responder decides.
        return visibleBox() ? -1 : int(Alert::ThirdButtonReturn);
    });
    QVERIFY(Alert::hasResponder());
    Alert alert = threeButtonAlert();
    QCOMPARE(alert.runModal(), int(Alert::ThirdButtonReturn));
    QCOMPARE(seen,
             (QStringList {QStringLiteral("Replace \"<b>a</b>.txt\"?"), QStringLiteral("Replace"),
                           QStringLiteral("Cancel"), QStringLiteral("Keep Both")}));
}

void TestAlert::responderAnswersSheetsLater()
{
    Alert::setResponder([](const Alert &) { return int(Alert::SecondButtonReturn); });
    QWidget window;
    int response = 0;
    // The alert is a temporary that dies at the end of this statement, so the later answer must
    // not depend on it.
    threeButtonAlert().beginSheetModalForWindow(&window, [&](int r) { response = r; });
    // Like a user's answer, the completion comes in a later event-loop turn.
    QCOMPARE(response, 0);
    QTRY_COMPARE(response, int(Alert::SecondButtonReturn));
}

void TestAlert::modalReturnsTheClickedButton_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("pressEscape");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << QStringLiteral("Replace") << false << int(Alert::FirstButtonReturn);
    QTest::newRow("third") << QStringLiteral("Keep Both") << false << int(Alert::ThirdButtonReturn);
    // The title is empty because this row presses Escape instead of looking for a button. Cancel
    // was added second, hence the second code.
    QTest::newRow("escape is Cancel") << QString() << true << int(Alert::SecondButtonReturn);
}

void TestAlert::modalReturnsTheClickedButton()
{
    QFETCH(QString, title);
    QFETCH(bool, pressEscape);
    QFETCH(int, expected);
    Alert alert = threeButtonAlert();
    bool plainText = false;
    bool firstIsDefault = false;
    // Must be armed before runModal(), which blocks until an answer. Findings are stored in flags
    // and verified afterwards, because a failing QVERIFY in the callback would only leave the
    // lambda and the box would stay open.
    whenShown([&](QMessageBox *box) {
        // These are the object names Qt gives to the two text labels inside a QMessageBox.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        plainText = label && informative && label->textFormat() == Qt::PlainText &&
            informative->textFormat() == Qt::PlainText &&
            informative->text() == QStringLiteral("An item named \"<i>a</i>.txt\" already exists.");
        firstIsDefault = box->defaultButton() == buttonTitled(box, QStringLiteral("Replace"));
        if (pressEscape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            buttonTitled(box, title)->click();
    });
    QCOMPARE(alert.runModal(), expected);
    QVERIFY(plainText);
    QVERIFY(firstIsDefault);
    QVERIFY(!visibleBox());
}

void TestAlert::alertWithoutButtonsHasOk()
{
    Alert alert;
    alert.setMessageText(QStringLiteral("Done."));
    // Stays at -1 if the callback never ran, which no real button count can equal.
    int buttons = -1;
    whenShown([&](QMessageBox *box) {
        buttons = int(box->buttons().size());
        box->buttons().constFirst()->click();
    });
    QCOMPARE(alert.runModal(), int(Alert::FirstButtonReturn));
    QCOMPARE(buttons, 1);
}

void TestAlert::sheetShowsOnItsWindowAndCompletes()
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Alert alert = threeButtonAlert();
    auto *check = new QCheckBox(QStringLiteral("Apply to all"));
    alert.setAccessoryView(check);
    int response = 0;
    bool checkedInCompletion = false;
    alert.beginSheetModalForWindow(&window, [&](int r) {
        response = r;
        checkedInCompletion = check->isChecked();
    });
    // No event loop runs between starting the sheet and this lookup, so the box must already be
    // visible when the call returns.
    QMessageBox *box = visibleBox();
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &window);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(check->window(), box);
    // Ticked before the click, so the completion can prove that it still reads the user's choice
    // from the accessory.
    check->setChecked(true);
    buttonTitled(box, QStringLiteral("Keep Both"))->click();

    QTRY_COMPARE(response, int(Alert::ThirdButtonReturn));
    QVERIFY(checkedInCompletion);
    // The accessory comes back to the alert, unparented and intact, and the dialog goes.
    QPointer<QMessageBox> gone(box);
    QTRY_VERIFY(!gone);
    QCOMPARE(alert.accessoryView(), check);
    QVERIFY(!check->parent());
    QVERIFY(check->isChecked());
}

void TestAlert::accessorySitsBetweenTextsAndButtons()
{
    QWidget window;
    window.show();
    Alert alert = threeButtonAlert();
    auto *accessory = new QLabel(QStringLiteral("accessory"));
    // The height of 80 is the lower bound checked for the whole box below, which shows that the
    // layout made room for the accessory.
    accessory->setMinimumSize(300, 80);
    alert.setAccessoryView(accessory);
    int response = 0;
    alert.beginSheetModalForWindow(&window, [&](int r) { response = r; });
    QMessageBox *box = visibleBox();
    QVERIFY(box);
    // Applies the layout now, so the geometries compared below are final without waiting for an
    // event.
    box->layout()->activate();
    auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    auto *buttons = box->findChild<QDialogButtonBox *>();
    QVERIFY(informative && buttons);
    QVERIFY(accessory->isVisible());
    QVERIFY2(accessory->geometry().top() >= informative->geometry().bottom(), "below the texts");
    QVERIFY2(accessory->geometry().bottom() <= buttons->geometry().top(), "above the buttons");
    QVERIFY(box->height() >= 80);
    buttonTitled(box, QStringLiteral("Cancel"))->click();
    QTRY_COMPARE(response, int(Alert::SecondButtonReturn));
}

void TestAlert::sheetKeepsTheAlertAlive()
{
    QWidget window;
    window.show();
    int response = 0;
    // Turns null when the label is deleted, which lets the test tell a living accessory from a
    // released one.
    QPointer<QWidget> accessory = new QLabel(QStringLiteral("kept"));
    {
        Alert alert = threeButtonAlert();
        alert.setAccessoryView(accessory);
        alert.beginSheetModalForWindow(&window, [&](int r) { response = r; });
    }
    // The caller's alert is gone; the sheet still works and still shows its accessory.
    QMessageBox *box = visibleBox();
    QVERIFY(box);
    QVERIFY(accessory);
    QCOMPARE(accessory->window(), box);
    buttonTitled(box, QStringLiteral("Replace"))->click();
    QTRY_COMPARE(response, int(Alert::FirstButtonReturn));
    // Once answered, nothing holds the accessory any more.
    QTRY_VERIFY(!accessory);
}

void TestAlert::floatingAlertStaysOnTop()
{
    Alert alert = threeButtonAlert();
    QVERIFY(!alert.isFloating());
    alert.setFloating(true);
    Qt::WindowFlags flags;
    whenShown([&](QMessageBox *box) {
        // Read while the box is on screen, since the native window handle exists only once the
        // window has been created.
        flags = box->windowHandle()->flags();
        buttonTitled(box, QStringLiteral("Cancel"))->click();
    });
    QCOMPARE(alert.runModal(), int(Alert::SecondButtonReturn));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
}

// Without user info the informative text is empty. A reason and a suggestion are joined by a line
// break, the reason first.
void TestAlert::presentErrorShowsDescriptionAndReason_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<QString>("informative");
    QTest::newRow("description only") << QVariantMap() << QString();
    QTest::newRow("failure reason")
        << QVariantMap {{QStringLiteral("NSLocalizedFailureReason"), QStringLiteral("Disk full.")}}
        << QStringLiteral("Disk full.");
    QTest::newRow("reason and suggestion")
        << QVariantMap {{QStringLiteral("NSLocalizedFailureReason"), QStringLiteral("Disk full.")},
                        {QStringLiteral("NSLocalizedRecoverySuggestion"),
                         QStringLiteral("Free some space.")}}
        << QStringLiteral("Disk full.\nFree some space.");
}

void TestAlert::presentErrorShowsDescriptionAndReason()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(QString, informative);
    QStringList asked;
    int calls = 0;
    Alert::setResponder([&](const Alert &alert) {
        ++calls;
        // Gathers message, informative text and button titles in one list, so the comparison also
        // proves that OK is the only button.
        asked = QStringList {alert.messageText(), alert.informativeText()} + alert.buttonTitles();
        return int(Alert::FirstButtonReturn);
    });
    const platform::Error error(QLatin1String(platform::CocoaErrorDomain), 640,
                                QStringLiteral("“a.txt” couldn't be copied."), userInfo);
    Alert::presentError(error);
    // Without a window the responder has been asked by the time presentError() returns, so no
    // waiting is needed.
    QCOMPARE(calls, 1);
    QCOMPARE(asked,
             (QStringList {QStringLiteral("“a.txt” couldn't be copied."), informative,
                           QStringLiteral("OK")}));
    // A null error is nothing to tell.
    Alert::presentError(platform::Error());
    // The count is still 1 from the first error, so the null error never reached the responder.
    QCOMPARE(calls, 1);
}

// Passing a window turns the error into a sheet. No responder is installed here, so a real box
// appears, with the error's description as its main text.
void TestAlert::presentErrorAsSheetOnItsWindow()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Alert::presentError(
        platform::Error(QLatin1String(platform::CocoaErrorDomain), 4, QStringLiteral("Gone.")),
        &window);
    // Returns at once; the sheet is on the window until answered.
    QMessageBox *box = visibleBox();
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &window);
    QCOMPARE(box->text(), QStringLiteral("Gone."));
    buttonTitled(box, QStringLiteral("OK"))->click();
    QTRY_VERIFY(!visibleBox());
}

QTEST_MAIN(TestAlert)
#include "tst_alert.moc"
