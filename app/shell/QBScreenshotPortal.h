// The desktop portal's screenshot (org.freedesktop.portal.Screenshot), where a portal answers on
// the session bus: on Wayland it is the only way to a picture of the screen.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QBScreenshotPortal : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Taken, Cancelled, Unavailable };
    // The picture's file (the portal's own, to be moved away) when taken.
    using Completion = std::function<void(Outcome outcome, const QUrl &file)>;

    // Asks the portal; `completion` runs once on the main thread. Without a session bus, or when
    // no portal answers, the outcome is Unavailable.
    static void takeScreenshot(bool interactive, Completion completion);

private Q_SLOTS:
    void response(uint response, const QVariantMap &results);

private:
    explicit QBScreenshotPortal(Completion completion);
    void finish(Outcome outcome, const QUrl &file);

    Completion m_completion;
    QString m_requestPath;
};
