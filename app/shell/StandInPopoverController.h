// The popover's controller until the tabbed browser takes its place: an empty content in the
// appearance the settings ask for, sized as the user last left it, a stand-in sidebar for the
// drawer, a popover that stays open while a sheet is attached, and nothing to save when the
// program quits.
#pragma once

#include "shell/AppPartners.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverDelegate.h"

#include "platform/runtime/NotificationCenter.h"

#include <QLatin1String>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

inline constexpr QLatin1String DarkModeEnabledKey("DarkModeEnabled");
inline constexpr QLatin1String
    EnableDarkModePreferenceChangedNotification("QBEnableDarkModePreferenceChangedNotification");

class StandInPopoverController : public QObject, public PopoverController, public RVPopoverDelegate
{
    Q_OBJECT

public:
    // The popover's smallest content.
    static constexpr QSize MinimumContentSize {394, 250};
    // The content's size before the user ever resized it.
    static constexpr QSize DefaultContentSize {700, 480};

    explicit StandInPopoverController(RVPopover *popover, QObject *parent = nullptr);
    ~StandInPopoverController() override;

    // The saved size when it is at least the minimum in both directions, else the default.
    static QSize contentSizeFromSettings();

    ApplicationTerminateReply applicationShouldTerminate() override;
    // An attached sheet keeps the popover open.
    bool popoverShouldClose(RVPopover *popover) override;

    RVPopover *popover() const { return m_popover; }
    QWidget *contentViewController() const { return m_content; }
    QWidget *sidebarViewController() const { return m_sidebar; }

private:
    QPointer<RVPopover> m_popover;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_sidebar;
    platform::ObserverToken m_darkModeObserver;
};

// Gives the popover the stand-in's content and sidebar and makes the stand-in its delegate.
void attachStandInPopoverController(RVPopover *popover, StandInPopoverController *controller);
