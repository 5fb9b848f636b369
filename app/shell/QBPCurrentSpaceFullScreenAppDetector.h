// Tells when the user switches desktops (spaces), and whether the space now active holds an
// application in full screen, in which case the popover is closed or left where it is instead of
// being moved. A switch only counts on the detector's screen, the one the popover was last
// shown on.
#pragma once

#include "platform/runtime/NotificationCenter.h"

#include <QObject>
#include <QString>

inline constexpr const char *QBPActiveSpaceChangedNotification =
    "QBPActiveSpaceChangedNotification";
// A bool: the new active space holds a full-screen application.
inline constexpr const char *QBPActiveSpaceHasFullScreenAppUserInfoKey =
    "QBPActiveSpaceHasFullScreenAppUserInfoKey";

class QBPCurrentSpaceFullScreenAppDetectorDelegate
{
public:
    virtual ~QBPCurrentSpaceFullScreenAppDetectorDelegate() = default;
    // The notification the detector just posted.
    virtual void activeSpaceChangedNotification(const platform::Notification &notification) = 0;
};

class QBPCurrentSpaceFullScreenAppDetector : public QObject
{
    Q_OBJECT

public:
    static QBPCurrentSpaceFullScreenAppDetector *sharedDetector();

    // Tests make their own; the program uses the shared one.
    explicit QBPCurrentSpaceFullScreenAppDetector(QObject *parent = nullptr);
    ~QBPCurrentSpaceFullScreenAppDetector() override;

    bool doesActiveSpaceContainFullScreenApp() const
    {
        return _doesActiveSpaceContainFullScreenApp;
    }
    bool onlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen() const
    {
        return _onlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen;
    }
    void setOnlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen(bool only)
    {
        _onlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen = only;
    }

    // Held weakly: the delegate clears itself before it goes.
    QBPCurrentSpaceFullScreenAppDetectorDelegate *delegate() const { return _delegate; }
    void setDelegate(QBPCurrentSpaceFullScreenAppDetectorDelegate *delegate)
    {
        _delegate = delegate;
    }

    // The name of the detector's screen (its display number); empty when it is on none.
    QString currentDirectDisplayID() const { return m_screenName; }

    // Reads whether the active window, on the current desktop and the detector's screen, is in
    // full screen.
    virtual void refreshFullScreenStatus();
    // An empty name leaves the detector where it is.
    void moveDetectorToScreen(const QString &screenName);
    bool isMouseInsideOurScreen() const;

    // The user switched spaces (desktops, or to and from a full-screen window): refreshes, posts
    // the notification and tells the delegate.
    void activeSpacechangedNotification();

protected:
    void setDoesActiveSpaceContainFullScreenApp(bool contains)
    {
        _doesActiveSpaceContainFullScreenApp = contains;
    }

private:
    void activeWindowMayHaveChangedSpace();

    bool _doesActiveSpaceContainFullScreenApp = false;
    bool _onlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen = false;
    QBPCurrentSpaceFullScreenAppDetectorDelegate *_delegate = nullptr;
    QString m_screenName;
};
