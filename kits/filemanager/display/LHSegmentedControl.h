// A row of segment buttons whose segments may have key equivalents of their own (the pane's
// back/forward and view-type controls): while the control's window is active, a key equivalent
// acts exactly like a click on its segment.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QHBoxLayout;
class QKeyEvent;
class QStyle;

// One key equivalent: the key's character and the modifier mask (platform/desktop/KeyModifiers.h).
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSegmentedControlHotkey
{
public:
    LHSegmentedControlHotkey(const QString &keyEquivalent, quint64 modifierMask);
    static std::shared_ptr<LHSegmentedControlHotkey>
    hotKeyWithKeyEquivalentWithModifierMask(const QString &keyEquivalent, quint64 modifierMask);

    QString keyEquivalent() const { return _keyEquivalent; }
    void setKeyEquivalent(const QString &keyEquivalent) { _keyEquivalent = keyEquivalent; }
    quint64 modifierMask() const { return _modifierMask; }

private:
    QString _keyEquivalent;
    const quint64 _modifierMask;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    // Select one keeps the chosen segment shown as selected; momentary only sends the action.
    enum class TrackingMode { SelectOne, Momentary };

    explicit LHSegmentedControl(QWidget *parent = nullptr);
    ~LHSegmentedControl() override;

    qint64 segmentCount() const;
    // Forgets every key equivalent: the owner sets them again for the new segments.
    void setSegmentCount(qint64 count);

    void setLabelForSegment(const QString &label, qint64 segment);
    QString labelForSegment(qint64 segment) const;
    void setImageForSegment(const QIcon &image, qint64 segment);
    void setToolTipForSegment(const QString &toolTip, qint64 segment);
    void setEnabledForSegment(bool enabled, qint64 segment);
    bool isEnabledForSegment(qint64 segment) const;
    // The segment whose key equivalent is being served while its action is sent.
    qint64 selectedSegment() const;
    void setSelectedSegment(qint64 segment);

    TrackingMode trackingMode() const { return m_trackingMode; }
    void setTrackingMode(TrackingMode mode);

    // The action sent on a click, such as "navigate:"; see platform::ResponderChain.
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }
    // Sends the action to the target, else along the responder chain; false when unhandled.
    bool sendAction();

    void setKeyEquivalentWithModifierMaskForSegmentAtIndex(const QString &keyEquivalent,
                                                           quint64 modifierMask, qint64 segment);
    QMap<qint64, std::shared_ptr<LHSegmentedControlHotkey>> hotkeys() const { return _hotkeys; }

    // The key monitor lives while the control is in a view hierarchy.
    void installKeyMonitor();
    bool keyMonitorInstalled() const { return _keyMonitorInstalled; }
    bool shouldGobbleSelectedSegmentForKeyEquivalentAction() const
    {
        return _shouldGobbleSelectedSegmentForKeyEquivalentAction;
    }
    qint64 gobbleIndex() const { return _gobbleIndex; }

    QAbstractButton *buttonForSegment(qint64 segment) const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeKeyMonitor();
    // Whether the key press was a key equivalent whose action was handled.
    bool handleKeyDown(const QKeyEvent &event);
    void segmentClicked(qint64 segment);
    void updateCheckedButtons();

    QHBoxLayout *m_layout = nullptr;
    // Draws the chosen segment so that it stands apart in a light and in a dark appearance.
    QStyle *m_chosenSegmentStyle = nullptr;
    QList<QAbstractButton *> m_buttons;
    qint64 m_selectedSegment = -1;
    TrackingMode m_trackingMode = TrackingMode::SelectOne;
    QString m_action;
    QPointer<QObject> m_target;

    bool _keyMonitorInstalled = false;
    bool _shouldGobbleSelectedSegmentForKeyEquivalentAction = false;
    QMap<qint64, std::shared_ptr<LHSegmentedControlHotkey>> _hotkeys;
    qint64 _gobbleIndex = -1;
};
