// A key of the tab bar (new tab, next and previous tab, show or hide the strip): a key equivalent
// or a key code with modifier flags, the action it sends, and the test whether a key press fires
// it. Menus' validation takes it like any validated item.
#pragma once

#include "platform/desktop/ValidatedUserInterfaceItem.h"

#include <QString>

#include <functional>

class QKeyEvent;

// A key press as the tab bar compares it: the stored modifier flags (Caps Lock, keypad and
// function bits included), the stored key code and the key's characters ignoring modifiers.
struct LHTabBarViewKeyPress
{
    quint64 modifierFlags = 0;
    quint16 keyCode = 0xffff;
    QString charactersIgnoringModifiers;
};

// Reads a Qt key press; replaceable, so tests can give the X11 facts an offscreen event lacks.
using LHTabBarViewKeyTranslator = std::function<LHTabBarViewKeyPress(const QKeyEvent &)>;
LHTabBarViewKeyPress lhtb_translateKeyEvent(const QKeyEvent &event);
// An empty translator restores the built-in one.
void lhtb_setKeyTranslatorForTesting(LHTabBarViewKeyTranslator translator);

class LHTabBarViewHotKey : public platform::ValidatedUserInterfaceItem
{
public:
    LHTabBarViewHotKey(const QString &keyEquivalent, quint64 modifierMask);
    LHTabBarViewHotKey(quint16 keyCode, quint64 modifierMask);

    bool useKeycodeCompare() const { return m_useKeycodeCompare; }
    quint16 keyCode() const { return m_keyCode; }
    QString keyEquivalent() const { return m_keyEquivalent; }
    quint64 modifierMask() const { return m_modifierMask; }
    // The modifier bits that name keys held (16 to 31).
    quint64 deviceIndependentModifierFlags() const;

    QString action() const override { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    qint64 tag() const override { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

    bool shouldFireForKeyEvent(const QKeyEvent &event) const;
    bool shouldFireForKeyPress(const LHTabBarViewKeyPress &press) const;

private:
    bool m_useKeycodeCompare = false;
    quint16 m_keyCode = 0;
    QString m_keyEquivalent;
    quint64 m_modifierMask = 0;
    QString m_action;
    qint64 m_tag = 0;
};
