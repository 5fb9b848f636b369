// Shared pieces of the popover's screenshot programs: content that looks like the file manager,
// showing the popover on a real X server until it has settled, grabbing the screen around it, and
// where the pictures go.
#pragma once

#include "shell/RVPopover.h"

#include "support/Wait.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>

namespace popoverscreenshot {

// Something that looks like the file-manager content: a row of buttons over a list of files.
inline QWidget *makeContent(std::initializer_list<const char *> fileNames)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *toolbar = new QHBoxLayout;
    for (const char *title : {"Back", "Forward", "New Folder"})
        toolbar->addWidget(new QPushButton(QString::fromLatin1(title)));
    toolbar->addStretch();
    layout->addLayout(toolbar);
    layout->addWidget(new QLabel(QStringLiteral("Documents")));
    auto *list = new QListWidget;
    for (const char *name : fileNames)
        list->addItem(QString::fromLatin1(name));
    layout->addWidget(list);
    content->resize(480, 360);
    return content;
}

// Shows the popover and waits until it is active, `ready` holds (when given) and the window
// manager and the first paints have settled.
inline void showAndSettle(RVPopover &popover, const std::function<bool()> &ready = {})
{
    popover.showRelativeToRectOfAnchorView();
    QWidget *window = popover.windowWidget();
    fixtures::waitUntil([window] { return window->isVisible() && window->isActiveWindow(); },
                        std::chrono::seconds(5));
    if (ready)
        fixtures::waitUntil(ready, std::chrono::seconds(5));
    int turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 50; });
}

// The part of the primary screen inside `rect`.
inline QPixmap grabScreen(const QRect &rect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect shot = rect.intersected(screen->geometry());
    return screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height());
}

// The folder named on the command line, else the current one; made when missing.
inline QString outputFolder(int argc, char *argv[])
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    return folder;
}

// The height of the panel's band at the top of the screen, where status items sit.
inline int panelBand()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return std::max(screen->availableGeometry().top() - screen->geometry().top(), 24);
}

// Says which pictures were written; the program fails when any was not.
class ShotReport
{
public:
    void add(bool saved, const QString &path)
    {
        m_failures += saved ? 0 : 1;
        m_out << (saved ? "wrote " : "could not write ") << path << Qt::endl;
    }
    int exitCode() const { return m_failures == 0 ? 0 : 1; }

private:
    QTextStream m_out {stdout};
    int m_failures = 0;
};

} // namespace popoverscreenshot
