// The hover button's images: hover and normal follow the mouse, the application-not-active
// image follows the program's state or stays for good once the button is always inactive; only
// a change of image is announced.
#include "shell/LHHoverButton.h"

#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QStringList>
#include <QTest>

#include <memory>

namespace {

QIcon image(Qt::GlobalColor color)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return QIcon(pixmap);
}

void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

void setApplicationState(Qt::ApplicationState state)
{
    Q_EMIT qGuiApp->applicationStateChanged(state);
}

} // namespace

class TestLHHoverButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void hoverAndNormalFollowTheMouse();
    void withoutHoverImageTheImageStays();
    void applicationStateSwapsTheInactiveImage();
    void alwaysInactiveShowsInactiveImageEvenWhileHovered();

private:
    bool shows(const LHHoverButton &button, const QIcon &icon) const
    {
        return button.icon().cacheKey() == icon.cacheKey();
    }

    QIcon m_normal = image(Qt::gray);
    QIcon m_hover = image(Qt::blue);
    QIcon m_inactive = image(Qt::white);
    // Names of the notifications posted by the button under test, in order.
    QStringList m_posted;
    const void *m_button = nullptr;
    platform::ObserverToken m_token;
};

void TestLHHoverButton::init()
{
    m_posted.clear();
    m_token = platform::NotificationCenter::defaultCenter().addObserver(
        QString(), nullptr, [this](const platform::Notification &notification) {
            if (notification.object == m_button && notification.name.startsWith(u"HoverButton"))
                m_posted << notification.name;
        });
}

void TestLHHoverButton::cleanup()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_token);
}

void TestLHHoverButton::hoverAndNormalFollowTheMouse()
{
    LHHoverButton button(m_normal, m_hover, m_inactive, QRect(0, 0, 20, 20));
    m_button = &button;
    // The images are kept, none is shown yet.
    QVERIFY(button.icon().isNull());
    QCOMPARE(button.geometry(), QRect(0, 0, 20, 20));

    enter(&button);
    QVERIFY(shows(button, m_hover));
    leave(&button);
    QVERIFY(shows(button, m_normal));
    // Already normal: nothing changes, nothing is posted.
    leave(&button);
    QCOMPARE(m_posted,
             QStringList({QStringLiteral("HoverButtonStateChangedToHoverNotification"),
                          QStringLiteral("HoverButtonStateChangeToNormalNotification")}));
}

void TestLHHoverButton::withoutHoverImageTheImageStays()
{
    LHHoverButton button;
    m_button = &button;
    button.setNormalImage(m_normal);
    button.setToNormalState();
    m_posted.clear();

    enter(&button);
    QVERIFY(shows(button, m_normal));
    QVERIFY(m_posted.isEmpty());

    // Without a normal image, leaving keeps the hover image.
    LHHoverButton other;
    m_button = &other;
    other.setHoverImage(m_hover);
    enter(&other);
    QVERIFY(shows(other, m_hover));
    leave(&other);
    QVERIFY(shows(other, m_hover));
    QCOMPARE(m_posted, QStringList {QStringLiteral("HoverButtonStateChangedToHoverNotification")});
}

void TestLHHoverButton::applicationStateSwapsTheInactiveImage()
{
    LHHoverButton button(m_normal, m_hover, m_inactive, QRect());
    m_button = &button;
    enter(&button);
    m_posted.clear();

    setApplicationState(Qt::ApplicationInactive);
    QVERIFY(shows(button, m_inactive));
    QVERIFY(m_posted.isEmpty());
    setApplicationState(Qt::ApplicationActive);
    QVERIFY(shows(button, m_normal));
    QCOMPARE(m_posted, QStringList {QStringLiteral("HoverButtonStateChangeToNormalNotification")});

    // Without an inactive image the current image stays when the program resigns.
    button.setApplicationNotActiveImage(QIcon());
    setApplicationState(Qt::ApplicationInactive);
    QVERIFY(shows(button, m_normal));
    setApplicationState(Qt::ApplicationActive);
}

void TestLHHoverButton::alwaysInactiveShowsInactiveImageEvenWhileHovered()
{
    auto button = std::make_unique<LHHoverButton>(m_normal, m_hover, m_inactive, QRect());
    m_button = button.get();
    button->setIsAlwaysInactive(true);
    QVERIFY(shows(*button, m_inactive));

    enter(button.get());
    QVERIFY(shows(*button, m_inactive));
    button->setToHoverState();
    QVERIFY(shows(*button, m_inactive));
    button->setToNormalState();
    QVERIFY(shows(*button, m_inactive));
    setApplicationState(Qt::ApplicationInactive);
    setApplicationState(Qt::ApplicationActive);
    QVERIFY(shows(*button, m_inactive));
    QVERIFY(m_posted.isEmpty());

    // Back to ordinary: the mouse decides again.
    button->setIsAlwaysInactive(false);
    enter(button.get());
    QVERIFY(shows(*button, m_hover));

    // A destroyed button no longer hears of the program's state.
    button.reset();
    setApplicationState(Qt::ApplicationInactive);
    setApplicationState(Qt::ApplicationActive);
}

QTEST_MAIN(TestLHHoverButton)
#include "tst_lhhoverbutton.moc"
