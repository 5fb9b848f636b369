/*
 * Puts an arrange-by menu behind a button and lets the same choice be made by key press or from
 * copies of the menu shown elsewhere. A click in the menu or a matched key reaches itemChosen
 * through the menu's triggered signal, while a click in a mirror goes through mirrorAction; both
 * record the item and then send the button's action. The receiver of that action also decides
 * whether the items are enabled, and the key handling reads that state from the items. Mirrors are
 * paired with the menu's items by title and copy their state from them.
 */
#include "LHArrangeFilesPullDownButton.h"

#include "LHArrangeFilesByMenu.h"

#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/StandardIcons.h"
#include "platform/runtime/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QWindow>

LHArrangeFilesPullDownButton::LHArrangeFilesPullDownButton(QWidget *parent)
    : LHValidatePopUpButton(parent)
    , _mirrorMenusArray(this)
{
    const QIcon face = platform::standardIcon(QStyle::SP_FileDialogDetailedView);
    setIcon(face);
    m_menu = new LHArrangeFilesByMenu(this);
    // The face stands for the button itself; Qt would disable an item hidden in the list, so
    // it is kept beside the menu.
    m_itemWithIconImage = new QAction(face, QString(), this);
    connect(m_menu, &QMenu::triggered, this, &LHArrangeFilesPullDownButton::itemChosen);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        const bool valid = validate();
        for (QAction *item : m_menu->actions())
            if (item != m_itemWithIconImage && !item->isSeparator())
                item->setEnabled(valid);
    });
    setMenu(m_menu);
    // A parent given to the constructor never shows up in event(), because virtual calls made
    // while the base is being built do not reach this class. A button made without a parent gets
    // its filter later, on ParentChange.
    if (parent)
        installKeyMonitor();
}

LHArrangeFilesPullDownButton::~LHArrangeFilesPullDownButton()
{
    removeKeyMonitor();
    detachAllMirrorMenus();
}

qint64 LHArrangeFilesPullDownButton::arrangeFilesPolicyForItem(const QAction *item) const
{
    return m_menu ? m_menu->arrangeFilesPolicyForItem(item) : -1;
}

// May be called repeatedly, as the constructor, event() and outside callers do; the flag lets only
// the first call through. Without an application object the flag stays false, so a later call can
// still succeed.
void LHArrangeFilesPullDownButton::installKeyMonitor()
{
    if (_keyMonitorInstalled || !qApp)
        return;
    qApp->installEventFilter(this);
    _keyMonitorInstalled = true;
}

void LHArrangeFilesPullDownButton::removeKeyMonitor()
{
    if (!_keyMonitorInstalled)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    _keyMonitorInstalled = false;
}

bool LHArrangeFilesPullDownButton::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        // ParentChange is delivered after the change, so parentWidget() is already the new parent
        // here.
        if (parentWidget())
            installKeyMonitor();
        else
            removeKeyMonitor();
    }
    return LHValidatePopUpButton::event(event);
}

bool LHArrangeFilesPullDownButton::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches the window first, then each widget it propagates to: it is looked at
    // once, at the window.
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWindowType())
        return LHValidatePopUpButton::eventFilter(watched, event);
    // The native window handle is null until the window has been created, and then no watched
    // object matches. Returning false lets other windows' keys travel on untouched.
    if (watched != window()->windowHandle())
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    // Noting comes before the test, so releases and repeats are recorded too. Only a first press
    // reaches handleKeyDown, and a true result swallows the key before any widget sees it.
    const bool repeat = noteKeyAndTellRepeat(key);
    return press && !repeat && handleKeyDown(key);
}

bool LHArrangeFilesPullDownButton::noteKeyAndTellRepeat(const QKeyEvent &event)
{
    // Qt flags X11's repeats only now and then. The server repeats a held key either as presses
    // without releases, or as a release and a press of the same key with the same time stamp.
    const quint32 code = event.nativeScanCode();
    if (event.type() == QEvent::KeyRelease) {
        m_lastReleasedKey = {code, event.timestamp()};
        // Only the latest press counts as held: after pressing A and then B, releasing A leaves B
        // held.
        if (m_heldKey == code)
            m_heldKey.reset();
        return false;
    }
    // Take scan code 38, released at time 5000. The release clears the held key but leaves the
    // pair (38, 5000), so a press of 38 at 5000 is a repeat, while one at 5120 is a new press.
    const bool repeat = event.isAutoRepeat() || m_heldKey == code ||
        (m_lastReleasedKey && m_lastReleasedKey->first == code &&
         m_lastReleasedKey->second == event.timestamp());
    m_heldKey = code;
    return repeat;
}

bool LHArrangeFilesPullDownButton::handleKeyDown(const QKeyEvent &event)
{
    if (!window()->isActiveWindow() || !m_menu || m_menu->actions().isEmpty())
        return false;
    const QString characters = platform::charactersIgnoringModifiers(event);
    if (characters.isEmpty())
        return false;
    const quint64 flags =
        platform::modifierMaskForKeyEvent(event) & platform::KeyModifierDeviceIndependentMask;
    QAction *match = nullptr;
    for (QAction *item : m_menu->actions()) {
        const QString key = LHArrangeFilesByMenu::keyEquivalent(item);
        if (key.isEmpty() || key.compare(characters, Qt::CaseInsensitive) != 0)
            continue;
        // The masks must be equal, not merely overlap, so an extra modifier held down prevents the
        // match. Both sides are cut to the same bits first, so that other bits cannot spoil the
        // comparison.
        if ((LHArrangeFilesByMenu::keyEquivalentModifierMask(item) &
             platform::KeyModifierDeviceIndependentMask) == flags) {
            // The first match ends the search even when it is disabled; the key is then passed on
            // and no later item is tried.
            match = item;
            break;
        }
    }
    if (!match || !match->isEnabled())
        return false;
    if (!m_menu->performKeyEquivalent(match))
        return false;
    // setDown changes only the look and emits no click, so the action is not sent a second time.
    setDown(true);
    platform::afterDelay(this, HighlightSeconds, [this] { setDown(false); });
    return true;
}

bool LHArrangeFilesPullDownButton::validate()
{
    // With no receiver, or one that does not implement the validations interface, nobody can
    // answer, and the items are disabled.
    QObject *receiver = platform::ResponderChain::targetForAction(action(), target(), this);
    auto *validator = dynamic_cast<LHArrangeFilesPullDownButtonValidations *>(receiver);
    if (!validator)
        return false;
    const bool valid = validator->validateArrangeFilesPullDownButton(this);
    if (m_itemWithIconImage)
        m_itemWithIconImage->setEnabled(valid);
    return valid;
}

bool LHArrangeFilesPullDownButton::validateMenuItem(QAction *)
{
    return validate();
}

void LHArrangeFilesPullDownButton::windowDidUpdateNotification(
    const platform::Notification &notification)
{
    if (!m_menu || notification.object != static_cast<const void *>(window()))
        return;
    const bool valid = validate();
    // The key monitor reads the items' state, so they follow the answer too.
    for (QAction *item : m_menu->actions())
        if (item != m_itemWithIconImage && !item->isSeparator())
            item->setEnabled(valid);
    setEnabled(valid);
}

void LHArrangeFilesPullDownButton::itemChosen(QAction *item)
{
    if (!item || item == m_itemWithIconImage)
        return;
    // Recorded before sending, because the receiver reads selectedItem() while it handles the
    // action.
    m_selectedItem = item;
    sendAction();
}

bool LHArrangeFilesPullDownButton::sendAction()
{
    const bool sent = LHValidatePopUpButton::sendAction();
    // The receiver may have changed the menu while handling the action, so the mirrors are copied
    // only afterwards. If nothing was sent they stay as they were.
    if (sent)
        for (QMenu *mirror : _mirrorMenusArray.menus())
            bringMirrorInStep(mirror);
    return sent;
}

QMenu *LHArrangeFilesPullDownButton::makeMirrorMenu()
{
    auto *mirror = new QMenu;
    for (QAction *item : m_menu->actions()) {
        if (item == m_itemWithIconImage)
            continue;
        if (item->isSeparator()) {
            mirror->addSeparator();
            continue;
        }
        QAction *copy = mirror->addAction(item->text());
        copy->setCheckable(item->isCheckable());
        // The copy remembers a title and not an item, so a click whose item has since left the
        // menu finds nothing and does nothing.
        const QString title = item->text();
        connect(copy, &QAction::triggered, this, [this, title] { mirrorAction(title); });
    }
    connect(mirror, &QMenu::aboutToShow, this, [this, mirror] { menuNeedsUpdate(mirror); });
    _mirrorMenusArray.add(mirror);
    bringMirrorInStep(mirror);
    return mirror;
}

void LHArrangeFilesPullDownButton::menuNeedsUpdate(QMenu *mirror)
{
    if (!_mirrorMenusArray.contains(mirror) || !m_menu)
        return;
    // The update has to come before the copying, or the mirror would open with the state from
    // before it.
    m_menu->requestUpdate();
    bringMirrorInStep(mirror);
}

void LHArrangeFilesPullDownButton::bringMirrorInStep(QMenu *mirror)
{
    for (QAction *copy : mirror->actions()) {
        if (copy->isSeparator())
            continue;
        if (const QAction *item = itemWithTitle(copy->text())) {
            // setChecked does not emit triggered, so bringing a mirror in step never sets off
            // mirrorAction.
            copy->setChecked(item->isChecked());
            copy->setEnabled(item->isEnabled());
        }
    }
}

void LHArrangeFilesPullDownButton::mirrorAction(const QString &title)
{
    QAction *item = itemWithTitle(title);
    if (!item)
        return;
    // Clicking the copy changed only the copy. The menu has to take the policy before sendAction,
    // which copies the menu's checks back to every mirror.
    m_menu->setArrangeFilesPolicy(m_menu->arrangeFilesPolicyForItem(item));
    m_selectedItem = item;
    sendAction();
}

// Titles are compared exactly and the first match wins, so items need distinct titles for their
// mirrors to work.
QAction *LHArrangeFilesPullDownButton::itemWithTitle(const QString &title) const
{
    if (!m_menu)
        return nullptr;
    for (QAction *item : m_menu->actions())
        if (item != m_itemWithIconImage && !item->isSeparator() && item->text() == title)
            return item;
    return nullptr;
}
