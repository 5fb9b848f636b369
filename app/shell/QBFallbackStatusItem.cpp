/*
 * Wraps a button window as a status item and forwards the button's signals to the base class's.
 * The constructor sets the window up, wires clicks, context menu, moves and screen changes, then
 * places, fills and shows it. Changes to the primary screen or its free area lead back to
 * placeButton(), which works out the corner afresh, so no position is stored.
 */
#include "shell/QBFallbackStatusItem.h"

#include "shell/QBStatusBarButton.h"
#include "shell/ScreenEnvironment.h"

#include "platform/desktop/DesktopSpaces.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

QBFallbackStatusItem::QBFallbackStatusItem(QObject *parent)
    : QBStatusItem(parent)
    , m_button(std::make_unique<QBStatusBarButton>())
{
    // These flags and WA_ShowWithoutActivating keep keyboard focus in the window the user is
    // working in.
    m_button->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus);
    m_button->setAttribute(Qt::WA_ShowWithoutActivating);
    m_button->setWindowTitle(QGuiApplication::applicationDisplayName());
    m_button->setFixedSize(ButtonSize);
    connect(m_button.get(), &QBStatusBarButton::clicked, this, [this] {
        noteActivationAtPointer();
        performClick();
    });
    connect(m_button.get(), &QBStatusBarButton::contextMenuRequested, this,
            &QBFallbackStatusItem::showContextMenu);
    connect(m_button.get(), &QBStatusBarButton::moved, this, &QBStatusItem::moved);
    connect(m_button.get(), &QBStatusBarButton::screenChanged, this, &QBStatusItem::screenChanged);

    // The button stays in its corner when the screens or the panels change.
    auto followPrimaryScreen = [this] {
        // UniqueConnection keeps a screen that becomes primary again from being connected twice.
        // It works only with a member function as the slot, not with a lambda.
        if (QScreen *primary = QGuiApplication::primaryScreen()) {
            connect(primary, &QScreen::availableGeometryChanged, this,
                    &QBFallbackStatusItem::placeButton, Qt::UniqueConnection);
        }
        placeButton();
    };
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, followPrimaryScreen);
    // The signal reports later changes only, so the first placement is made by hand.
    followPrimaryScreen();
    setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
    setVisible(true);
}

QBFallbackStatusItem::~QBFallbackStatusItem() = default;

QString QBFallbackStatusItem::image() const
{
    return m_button->image();
}

void QBFallbackStatusItem::setImage(const QString &name)
{
    m_button->setImage(name);
}

void QBFallbackStatusItem::setVisible(bool visible)
{
    if (!visible) {
        m_button->hide();
        return;
    }
    m_button->show();
    platform::DesktopSpaces::shared().setWindowOnAllDesktopsOutsideTaskbar(m_button->winId());
}

QRect QBFallbackStatusItem::iconGeometry() const
{
    // A hidden button gives an empty rectangle, not its last position.
    if (!m_button->isVisible())
        return QRect();
    return m_button->frameGeometry();
}

QRect QBFallbackStatusItem::buttonFrameOnPrimaryScreen()
{
    const auto primary = ScreenEnvironment::current().primaryScreen();
    if (!primary)
        return QRect(QPoint(0, 0), ButtonSize);
    // Uses left + width because QRect::right() is one pixel less. An area starting at 0 and 1920
    // wide puts the button at x = 1892.
    const QRect area =
        primary->availableGeometry.isEmpty() ? primary->geometry : primary->availableGeometry;
    return QRect(QPoint(area.left() + area.width() - ButtonSize.width(), area.top()), ButtonSize);
}

void QBFallbackStatusItem::placeButton()
{
    m_button->move(buttonFrameOnPrimaryScreen().topLeft());
}

void QBFallbackStatusItem::showContextMenu(const QPoint &globalPosition)
{
    if (QMenu *menu = contextMenu())
        menu->popup(globalPosition);
}
