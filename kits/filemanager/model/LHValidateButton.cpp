/*
 * Runs one responder-chain lookup for two purposes: a click sends the action along it, and each
 * update of the window uses it to find the handler that decides whether the button is enabled.
 * event() keeps the window subscription on the window the button currently sits in, so the updates
 * heard are those of the right window. Separately, changeEvent() picks between two registered
 * images whenever the palette changes. The action, target and images are read when needed, so the
 * plain setters have nothing to refresh.
 */
#include "LHValidateButton.h"

#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/desktop/WindowUpdateNotifier.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>

namespace {

// Below the middle of the lightness scale the window background reads as dark.
constexpr int DarkWindowLightnessLimit = 128;

} // namespace

LHValidateButton::LHValidateButton(QWidget *parent)
    : QToolButton(parent)
{
    platform::WindowUpdateNotifier::instance();
    // The lambda reads m_action and m_target at the click, so changing either later needs no new
    // connection.
    connect(this, &QAbstractButton::clicked, this,
            [this] { platform::ResponderChain::sendAction(m_action, m_target, this); });
    // A button made without a parent is its own window for now; event() moves the subscription
    // once it is placed in another.
    observeWindow();
}

LHValidateButton::~LHValidateButton()
{
    // The observer's callback captures this button, so it must be gone before the members are.
    platform::NotificationCenter::defaultCenter().removeObserver(m_windowUpdateToken);
}

QString LHValidateButton::action() const
{
    return m_action;
}

void LHValidateButton::setAction(const QString &action)
{
    m_action = action;
}

qint64 LHValidateButton::tag() const
{
    return m_tag;
}

void LHValidateButton::setTag(qint64 tag)
{
    m_tag = tag;
}

QObject *LHValidateButton::target() const
{
    return m_target;
}

void LHValidateButton::setTarget(QObject *target)
{
    // Held in a QPointer: a target destroyed elsewhere reads as null, and the action then goes the
    // way it does with no target.
    m_target = target;
}

bool LHValidateButton::isKeyValueObservingEffectiveAppearance() const
{
    return _isKeyValueObservingEffectiveAppearance;
}

QImage LHValidateButton::imageToUseForDarkMode() const
{
    return _imageToUseForDarkMode;
}

QImage LHValidateButton::originalImageLightMode() const
{
    return _originalImageLightMode;
}

void LHValidateButton::registerImageToUseForDarkMode(const QImage &dark, const QImage &light)
{
    // One missing image leaves an earlier pair and the flag as they were.
    if (dark.isNull() || light.isNull())
        return;
    _imageToUseForDarkMode = dark;
    _originalImageLightMode = light;
    // Palette changes reach every widget anyway; the flag says that this button follows them.
    _isKeyValueObservingEffectiveAppearance = true;
    // The icon is set at once, since the next palette change may never come.
    showImageForCurrentAppearance();
}

bool LHValidateButton::event(QEvent *event)
{
    const bool handled = QToolButton::event(event);
    // The window changes with a new parent of the button or of an ancestor; either way the
    // button is shown again afterwards.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        observeWindow();
    return handled;
}

void LHValidateButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // Without a registered pair both images are null, and showing one would wipe an icon set by
    // other means.
    if (_isKeyValueObservingEffectiveAppearance &&
        (event->type() == QEvent::PaletteChange ||
         event->type() == QEvent::ApplicationPaletteChange))
        showImageForCurrentAppearance();
}

void LHValidateButton::observeWindow()
{
    QWidget *current = window();
    // Showing the button again in the same window ends here, so no second observer is added. A
    // destroyed window clears the QPointer, which leads to a new subscription.
    if (current == m_observedWindow && m_windowUpdateToken.isValid())
        return;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Removed before the token is overwritten, as nothing else remembers the old subscription.
    center.removeObserver(m_windowUpdateToken);
    m_observedWindow = current;
    m_windowUpdateToken = center.addObserver(
        QString::fromLatin1(platform::WindowDidUpdateNotification), current,
        [this](const platform::Notification &note) { windowDidUpdateNotification(note); }, this);
}

void LHValidateButton::windowDidUpdateNotification(const platform::Notification &note)
{
    // The window is asked for afresh, and a note from any other window is ignored, in case the
    // button has moved since it subscribed.
    QWidget *myWindow = window();
    if (note.object != static_cast<const void *>(myWindow))
        return;
    // A hidden button, or one in a hidden part of its window, keeps its state.
    if (myWindow != this && !isVisibleTo(myWindow))
        return;
    // A button that is its own window has no ancestor to be visible to, so its own hidden flag
    // decides.
    if (myWindow == this && isHidden())
        return;
    QObject *handler = platform::ResponderChain::targetForAction(m_action, m_target, this);
    // Nobody would receive the click, so the button is disabled.
    if (!handler) {
        setEnabled(false);
        return;
    }
    // A handler that does not implement the validation interface counts as willing: being found is
    // enough.
    if (auto *validator = dynamic_cast<platform::UserInterfaceValidations *>(handler))
        setEnabled(validator->validateUserInterfaceItem(*this));
    else
        setEnabled(true);
}

void LHValidateButton::showImageForCurrentAppearance()
{
    // Lightness runs from 0 to 255: a window grey of 50 picks the dark image, while 240, or
    // exactly 128, picks the light one.
    const bool dark = palette().color(QPalette::Window).lightness() < DarkWindowLightnessLimit;
    const QImage &image = dark ? _imageToUseForDarkMode : _originalImageLightMode;
    setIcon(QIcon(QPixmap::fromImage(image)));
}
