/*
 * Exercises a button that enables or disables itself according to whether something can handle its
 * action, and that picks its icon by how dark the palette's window colour is. The validation cases
 * give the button an action and perhaps a target, post a window update by hand and read
 * isEnabled() straight afterwards, so they depend on the update being delivered synchronously. One
 * case leaves the update to the event loop and waits for the result. The icon cases change
 * palettes and sample a pixel of what the button shows.
 */
#include "support/Wait.h"

#include "filemanager/model/LHValidateButton.h"

#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/desktop/WindowUpdateNotifier.h"
#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using platform::ValidatedUserInterfaceItem;

namespace {

using fixtures::waitUntil;

// Has the action, and no say over the button.
class Plain : public QObject
{
    Q_OBJECT

public:
    int calls = 0;
    QObject *sender = nullptr;

public Q_SLOTS:
    // The action string "newFolder:" ends up in this slot, with the button passed as the argument.
    void newFolder(QObject *from)
    {
        ++calls;
        sender = from;
    }
};

// Has the action and decides.
class Validating : public QObject, public platform::UserInterfaceValidations
{
    Q_OBJECT

public:
    // Defaults to no, so a button that stays enabled with this target shows that it was not
    // validated.
    bool answer = false;
    QString askedAction;
    // Starts at a value no test sets as a tag, so a match with 42 proves the question was asked.
    qint64 askedTag = -1;

    bool validateUserInterfaceItem(const ValidatedUserInterfaceItem &item) override
    {
        askedAction = item.action();
        askedTag = item.tag();
        return answer;
    }

public Q_SLOTS:
    // Empty on purpose: the slot has to exist for the object to count as having the action, but no
    // test triggers it here.
    void newFolder(QObject *) { }
};

// A focus widget that handles the action, for buttons without a target.
class FocusHandler : public QLineEdit, public platform::UserInterfaceValidations
{
    Q_OBJECT

public:
    bool answer = true;
    bool validateUserInterfaceItem(const ValidatedUserInterfaceItem &) override { return answer; }

public Q_SLOTS:
    void newFolder(QObject *) { }
};

// Posts the notification with the window as its object, which is how a button can tell its own
// window's updates from another's.
void windowDidUpdate(QWidget *window)
{
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(platform::WindowDidUpdateNotification), window);
}

QImage solid(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The test images are one solid colour, so a single pixel near the middle identifies which one is
// shown. A button without an icon gives an invalid colour, which matches none of them.
QColor shownColour(const LHValidateButton &button)
{
    return button.icon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

// Starts from the application's palette and changes just the window colour, so that colour alone
// can account for a different image.
QPalette paletteWithWindow(QColor colour)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, colour);
    return palette;
}

} // namespace

class TestLHValidateButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validation_data();
    void validation();
    void focusChainDecidesWithoutTarget();
    void hiddenButtonKeepsItsState();
    void followsItsWindow();
    void validatesWhenTheLoopGoesIdle();
    void clickSendsTheAction();
    void imagesFollowThePalette();
    void missingImageChangesNothing();
};

void TestLHValidateButton::validation_data()
{
    // In every row startEnabled is the opposite of expected, so a row passes only if the update
    // really changed the button.
    QTest::addColumn<QString>("targetKind");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<bool>("expected");
    QTest::newRow("no target") << QString() << true << false;
    QTest::newRow("target without the action") << QStringLiteral("wrong action") << true << false;
    QTest::newRow("target without validation") << QStringLiteral("plain") << false << true;
    QTest::newRow("validation says yes") << QStringLiteral("yes") << false << true;
    QTest::newRow("validation says no") << QStringLiteral("no") << true << false;
}

void TestLHValidateButton::validation()
{
    QFETCH(QString, targetKind);
    QFETCH(bool, startEnabled);
    QFETCH(bool, expected);

    QWidget window;
    auto *button = new LHValidateButton(&window);
    button->setAction(QStringLiteral("newFolder:"));
    button->setTag(42);
    Plain plain;
    Validating validating;
    validating.answer = targetKind == QLatin1String("yes");
    if (targetKind == QLatin1String("plain"))
        button->setTarget(&plain);
    else if (targetKind == QLatin1String("yes") || targetKind == QLatin1String("no"))
        button->setTarget(&validating);
    else if (targetKind == QLatin1String("wrong action")) {
        // Plain has newFolder but no makeAlias, so the target is set and still cannot handle the
        // action.
        button->setTarget(&plain);
        button->setAction(QStringLiteral("makeAlias:"));
    }
    window.show();
    // Set last before the update, so the row's starting state holds whatever show() did.
    button->setEnabled(startEnabled);

    windowDidUpdate(&window);
    QCOMPARE(button->isEnabled(), expected);
    if (button->target() == &validating) {
        QCOMPARE(validating.askedAction, QStringLiteral("newFolder:"));
        QCOMPARE(validating.askedTag, 42);
    }
}

void TestLHValidateButton::focusChainDecidesWithoutTarget()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new FocusHandler;
    auto *other = new QLineEdit;
    auto *button = new LHValidateButton;
    layout->addWidget(field);
    layout->addWidget(other);
    layout->addWidget(button);
    button->setAction(QStringLiteral("newFolder:"));
    window.show();
    // Qt gives a widget the application's focus only in an active window, so setFocus() below
    // would not count without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    field->setFocus();
    windowDidUpdate(&window);
    QVERIFY(button->isEnabled());
    field->answer = false;
    windowDidUpdate(&window);
    QVERIFY(!button->isEnabled());
    // Focus elsewhere: nobody on the chain has the action.
    field->answer = true;
    // The answer is yes again, so a disabled button can only come from the focus move. The field
    // is a sibling of the focused widget, not one of its parents, and is therefore not consulted.
    other->setFocus();
    windowDidUpdate(&window);
    QVERIFY(!button->isEnabled());
}

void TestLHValidateButton::hiddenButtonKeepsItsState()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QWidget;
    auto *boxLayout = new QVBoxLayout(box);
    auto *inBox = new LHValidateButton;
    auto *hidden = new LHValidateButton;
    boxLayout->addWidget(inBox);
    layout->addWidget(box);
    layout->addWidget(hidden);
    // It answers no, so any validation of the two buttons would disable them. One is hidden
    // through its parent and the other directly, and both must be skipped.
    Validating validating;
    for (LHValidateButton *b : {inBox, hidden}) {
        b->setAction(QStringLiteral("newFolder:"));
        b->setTarget(&validating);
    }
    window.show();
    hidden->hide();
    box->hide();

    windowDidUpdate(&window);
    QVERIFY(inBox->isEnabled());
    QVERIFY(hidden->isEnabled());

    // Shown again, they follow the next update.
    box->show();
    hidden->show();
    windowDidUpdate(&window);
    QVERIFY(!inBox->isEnabled());
    QVERIFY(!hidden->isEnabled());
}

void TestLHValidateButton::followsItsWindow()
{
    QWidget first, second;
    // The extra level lets the test move the button to another window without touching the
    // button's own parent.
    auto *holder = new QWidget(&first);
    auto *button = new LHValidateButton(holder);
    button->setAction(QStringLiteral("newFolder:"));
    first.show();
    second.show();

    // Another window's update is not the button's business.
    windowDidUpdate(&second);
    // With no target and nobody to handle the action, validation would disable the button, so
    // still being enabled means the update was ignored.
    QVERIFY(button->isEnabled());
    windowDidUpdate(&first);
    QVERIFY(!button->isEnabled());

    // Moving an ancestor moves the button to the other window.
    button->setEnabled(true);
    holder->setParent(&second);
    // setParent() hides the widget, and a hidden button is not validated, so the last check needs
    // this call.
    holder->show();
    windowDidUpdate(&first);
    QVERIFY(button->isEnabled());
    windowDidUpdate(&second);
    QVERIFY(!button->isEnabled());
}

void TestLHValidateButton::validatesWhenTheLoopGoesIdle()
{
    QWidget window;
    auto *button = new LHValidateButton(&window);
    button->setAction(QStringLiteral("newFolder:"));
    Validating validating;
    validating.answer = true;
    button->setTarget(&validating);
    button->setEnabled(false);
    window.show();
    // Nothing is posted by hand here, so the button can only become enabled through an update that
    // arrives while the loop runs.
    QVERIFY(waitUntil([&] { return button->isEnabled(); }));

    validating.answer = false;
    platform::WindowUpdateNotifier::instance()->setWindowsNeedUpdate();
    QVERIFY(waitUntil([&] { return !button->isEnabled(); }));
}

void TestLHValidateButton::clickSendsTheAction()
{
    QWidget window;
    auto *button = new LHValidateButton(&window);
    button->setAction(QStringLiteral("newFolder:"));
    Plain plain;
    button->setTarget(&plain);
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(plain.calls, 1);
    QCOMPARE(plain.sender, button);
}

void TestLHValidateButton::imagesFollowThePalette()
{
    // The dark-mode image is white and the light-mode one black, so the sampled colour tells which
    // was chosen.
    const QColor darkImage(Qt::white), lightImage(Qt::black);
    LHValidateButton button;
    // Set before registering, so the check below shows that registering alone picks the image for
    // the current palette.
    button.setPalette(paletteWithWindow(QColor(30, 30, 30)));
    button.registerImageToUseForDarkMode(solid(darkImage), solid(lightImage));
    QVERIFY(button.isKeyValueObservingEffectiveAppearance());
    QCOMPARE(shownColour(button), darkImage);

    button.setPalette(paletteWithWindow(QColor(240, 240, 240)));
    QCOMPARE(shownColour(button), lightImage);

    // The application's palette reaches a button that has no palette of its own, a little later.
    const QPalette original = QApplication::palette();
    LHValidateButton follower;
    follower.registerImageToUseForDarkMode(solid(darkImage), solid(lightImage));
    QApplication::setPalette(paletteWithWindow(QColor(20, 20, 25)));
    QTRY_COMPARE(shownColour(follower), darkImage);
    QApplication::setPalette(paletteWithWindow(QColor(250, 250, 250)));
    QTRY_COMPARE(shownColour(follower), lightImage);
    // The application palette is shared with the tests that run later, so it is put back.
    QApplication::setPalette(original);

    // Registering again replaces the images.
    button.registerImageToUseForDarkMode(solid(Qt::red), solid(Qt::green));
    QCOMPARE(button.imageToUseForDarkMode().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(button.originalImageLightMode().pixelColor(0, 0), QColor(Qt::green));
}

void TestLHValidateButton::missingImageChangesNothing()
{
    LHValidateButton button;
    // One null image rejects the whole pair, whichever side it is on: the valid black or white
    // image must not be kept either.
    button.registerImageToUseForDarkMode(QImage(), solid(Qt::black));
    button.registerImageToUseForDarkMode(solid(Qt::white), QImage());
    QVERIFY(!button.isKeyValueObservingEffectiveAppearance());
    QVERIFY(button.icon().isNull());
    QVERIFY(button.imageToUseForDarkMode().isNull());
    QVERIFY(button.originalImageLightMode().isNull());

    // Without registered images a palette change leaves the button's own icon alone.
    const QIcon own(QPixmap::fromImage(solid(Qt::blue)));
    button.setIcon(own);
    button.setPalette(paletteWithWindow(QColor(10, 10, 10)));
    QCOMPARE(shownColour(button), QColor(Qt::blue));
}

// The classes with Q_OBJECT are defined in this .cpp, so moc's output has to be included after
// them for the test to build.
QTEST_MAIN(TestLHValidateButton)
#include "tst_lhvalidatebutton.moc"
