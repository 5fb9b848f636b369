/*
 * Draws a row of tool buttons as one control with at most one chosen segment, which can also be
 * picked by hotkeys. A click and a matching key press both store the selection, refresh the
 * checked buttons and send the action. Keys arrive through an event filter on the application,
 * installed while the control has a parent. Segment numbers are positions in the button list and
 * also the keys of the hotkey table, which setSegmentCount() empties, so hotkeys must be set after
 * the count.
 */
#include "LHSegmentedControl.h"

#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/ResponderChain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QWindow>

#include <utility>

namespace {

// The style darkens a chosen segment by a tenth, which a dark button colour barely shows: the
// chosen segment takes its button colour a quarter of the way towards the text colour instead,
// darker on a light bar and lighter on a dark one.
class ChosenSegmentStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Only the panel of a button that is on gets the new colour; everything else is drawn by
        // the base style unchanged.
        if ((element != PE_PanelButtonTool && element != PE_PanelButtonCommand) ||
            !(option->state & State_On)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QColor button = option->palette.color(QPalette::Button);
        const QColor text = option->palette.color(QPalette::ButtonText);
        // Works in either direction: from 240 towards 0 gives 180, from 40 towards 240 gives 90.
        const auto mix = [](int from, int to) { return from + (to - from) / 4; };
        // The option is the caller's and const, so the colour and state are changed on a copy.
        QStyleOption chosen(*option);
        chosen.palette.setColor(QPalette::Button,
                                QColor(mix(button.red(), text.red()),
                                       mix(button.green(), text.green()),
                                       mix(button.blue(), text.blue())));
        // Drawn as raised in the new colour: the style would darken it once more.
        chosen.state &= ~(State_On | State_Sunken);
        chosen.state |= State_Raised;
        QProxyStyle::drawPrimitive(element, &chosen, painter, widget);
    }
};

} // namespace

LHSegmentedControlHotkey::LHSegmentedControlHotkey(const QString &keyEquivalent,
                                                   quint64 modifierMask)
    : _keyEquivalent(keyEquivalent)
    , _modifierMask(modifierMask)
{ }

std::shared_ptr<LHSegmentedControlHotkey>
LHSegmentedControlHotkey::hotKeyWithKeyEquivalentWithModifierMask(const QString &keyEquivalent,
                                                                  quint64 modifierMask)
{
    return std::make_shared<LHSegmentedControlHotkey>(keyEquivalent, modifierMask);
}

LHSegmentedControl::LHSegmentedControl(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Made before the buttons, so that it outlives them as the control's children go.
    m_chosenSegmentStyle = new ChosenSegmentStyle;
    // Setting a style on a button does not hand over ownership, so the control owns it as its
    // parent.
    m_chosenSegmentStyle->setParent(this);
    // A control made without a parent gets its monitor later, from the ParentChange event.
    if (parent)
        installKeyMonitor();
}

LHSegmentedControl::~LHSegmentedControl()
{
    removeKeyMonitor();
}

qint64 LHSegmentedControl::segmentCount() const
{
    return m_buttons.size();
}

void LHSegmentedControl::setSegmentCount(qint64 count)
{
    count = std::max<qint64>(0, count);
    // Segments are removed from the end only, so the number each remaining button's click handler
    // captured still equals its position.
    while (m_buttons.size() > count)
        delete m_buttons.takeLast();
    while (m_buttons.size() < count) {
        auto *button = new QToolButton(this);
        const qint64 segment = m_buttons.size();
        // A click must not take the keyboard focus from the widget the user is working in.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        button->setStyle(m_chosenSegmentStyle);
        connect(button, &QToolButton::clicked, this, [this, segment] { segmentClicked(segment); });
        m_layout->addWidget(button);
        m_buttons.append(button);
    }
    // Going from 5 segments to 3 drops a selection of 4 to -1, meaning none, and keeps a selection
    // of 2.
    if (m_selectedSegment >= count)
        m_selectedSegment = -1;
    updateCheckedButtons();
    // This happens even when the count stays the same.
    _hotkeys.clear();
}

QAbstractButton *LHSegmentedControl::buttonForSegment(qint64 segment) const
{
    // The range check the other segment methods rely on: for an unknown number the setters do
    // nothing, the label is a null string and the segment counts as disabled.
    return segment >= 0 && segment < m_buttons.size() ? m_buttons.at(segment) : nullptr;
}

void LHSegmentedControl::setLabelForSegment(const QString &label, qint64 segment)
{
    if (QAbstractButton *button = buttonForSegment(segment))
        button->setText(label);
}

QString LHSegmentedControl::labelForSegment(qint64 segment) const
{
    const QAbstractButton *button = buttonForSegment(segment);
    return button ? button->text() : QString();
}

void LHSegmentedControl::setImageForSegment(const QIcon &image, qint64 segment)
{
    if (QAbstractButton *button = buttonForSegment(segment))
        button->setIcon(image);
}

void LHSegmentedControl::setToolTipForSegment(const QString &toolTip, qint64 segment)
{
    if (QAbstractButton *button = buttonForSegment(segment))
        button->setToolTip(toolTip);
}

void LHSegmentedControl::setEnabledForSegment(bool enabled, qint64 segment)
{
    if (QAbstractButton *button = buttonForSegment(segment))
        button->setEnabled(enabled);
}

bool LHSegmentedControl::isEnabledForSegment(qint64 segment) const
{
    const QAbstractButton *button = buttonForSegment(segment);
    return button && button->isEnabled();
}

qint64 LHSegmentedControl::selectedSegment() const
{
    // While a hotkey's action is being sent, the pressed segment is reported even if the receiver
    // changes the selection meanwhile.
    return _shouldGobbleSelectedSegmentForKeyEquivalentAction ? _gobbleIndex : m_selectedSegment;
}

void LHSegmentedControl::setSelectedSegment(qint64 segment)
{
    // An unknown number clears the selection. No action is sent, unlike for a click.
    m_selectedSegment = buttonForSegment(segment) ? segment : -1;
    updateCheckedButtons();
}

void LHSegmentedControl::setTrackingMode(TrackingMode mode)
{
    // The selection is kept through a change of mode, so it shows again on returning to SelectOne.
    m_trackingMode = mode;
    updateCheckedButtons();
}

bool LHSegmentedControl::sendAction()
{
    return platform::ResponderChain::sendAction(m_action, m_target, this);
}

void LHSegmentedControl::setKeyEquivalentWithModifierMaskForSegmentAtIndex(
    const QString &keyEquivalent, quint64 modifierMask, qint64 segment)
{
    // The number is not checked here; handleKeyDown() ignores a hotkey whose segment does not
    // exist.
    _hotkeys.insert(segment,
                    LHSegmentedControlHotkey::hotKeyWithKeyEquivalentWithModifierMask(
                        keyEquivalent, modifierMask));
}

void LHSegmentedControl::installKeyMonitor()
{
    // Without an application object the flag stays false, so a later call can still install the
    // filter.
    if (_keyMonitorInstalled || !qApp)
        return;
    qApp->installEventFilter(this);
    _keyMonitorInstalled = true;
}

void LHSegmentedControl::removeKeyMonitor()
{
    if (!_keyMonitorInstalled)
        return;
    // The application object may already be gone at exit; the flag is cleared either way.
    if (qApp)
        qApp->removeEventFilter(this);
    _keyMonitorInstalled = false;
}

bool LHSegmentedControl::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        if (parentWidget())
            installKeyMonitor();
        else
            removeKeyMonitor();
    }
    return QWidget::event(event);
}

bool LHSegmentedControl::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches the window first and then each widget it propagates to: it is looked
    // at once, at the window, before any widget sees it.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return QWidget::eventFilter(watched, event);
    // The filter sees key presses for all of the program's windows; those of other windows pass
    // through untouched. Before the control's window has a native handle, nothing matches.
    if (watched != window()->windowHandle())
        return false;
    return handleKeyDown(*static_cast<QKeyEvent *>(event));
}

bool LHSegmentedControl::handleKeyDown(const QKeyEvent &event)
{
    if (_hotkeys.isEmpty() || !window()->isActiveWindow() || !isEnabled())
        return false;
    const quint64 flags =
        platform::modifierMaskForKeyEvent(event) & platform::KeyModifierDeviceIndependentMask;
    const QString characters = platform::charactersIgnoringModifiers(event);
    // Without this test, a key that yields no text would match a hotkey whose key equivalent is
    // empty.
    if (characters.isEmpty())
        return false;
    qint64 segment = -1;
    for (auto it = _hotkeys.cbegin(); it != _hotkeys.cend(); ++it) {
        const LHSegmentedControlHotkey &hotkey = *it.value();
        // The modifiers must be equal, not merely included: a press with one modifier more than
        // the hotkey names does not match. Letter case is ignored.
        if ((hotkey.modifierMask() & platform::KeyModifierDeviceIndependentMask) == flags &&
            hotkey.keyEquivalent().compare(characters, Qt::CaseInsensitive) == 0) {
            segment = it.key();
            break;
        }
    }
    // Returning false lets the key go on to the widgets, so a disabled segment does not swallow
    // it. The search ended at the first match, so no other segment with the same hotkey is tried.
    if (segment < 0 || !isEnabledForSegment(segment))
        return false;

    // The selection and the reported segment are both in place before the action goes out, because
    // the receiver reads selectedSegment() during the call. The override ends right after it.
    setSelectedSegment(segment);
    _shouldGobbleSelectedSegmentForKeyEquivalentAction = true;
    _gobbleIndex = segment;
    const bool handled = sendAction();
    _shouldGobbleSelectedSegmentForKeyEquivalentAction = false;
    _gobbleIndex = -1;
    // The key is consumed only if the action was handled; the new selection stays in either case.
    return handled;
}

void LHSegmentedControl::segmentClicked(qint64 segment)
{
    m_selectedSegment = segment;
    // Clicking the chosen segment again makes Qt uncheck its button; this checks it once more.
    updateCheckedButtons();
    sendAction();
}

void LHSegmentedControl::updateCheckedButtons()
{
    const bool selectOne = m_trackingMode == TrackingMode::SelectOne;
    for (qint64 i = 0; i < m_buttons.size(); ++i) {
        QAbstractButton *button = m_buttons.at(i);
        // Must come before setChecked(), which has no effect on a button that is not checkable.
        // Outside SelectOne no button is checkable, so none looks chosen.
        button->setCheckable(selectOne);
        button->setChecked(selectOne && i == m_selectedSegment);
    }
}
