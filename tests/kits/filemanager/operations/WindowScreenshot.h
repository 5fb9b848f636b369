// Shared by the programs that take a screenshot of a progress window on a real X server: the
// command line, a private home and folder, and the picture of the window with its frame.
#pragma once

#include "CopyJobFixtures.h"
#include "support/Wait.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>

namespace screenshot {

// The picture's path from the command line; empty, after telling the usage, when there is none.
inline QString outputPath(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return {};
    }
    return QString::fromLocal8Bit(argv[1]);
}

// The program's application, the picture's path (empty when the command line lacks it), a home
// of its own (so the Trash is the program's own) and a folder holding `folders`.
struct Program
{
    Program(int &argc, char **argv, const QStringList &folders)
        : app(argc, argv)
        , output(outputPath(argc, argv))
    {
        copyfixtures::usePrivateHome(home);
        for (const QString &folder : folders)
            QDir(dir.path()).mkpath(folder);
    }

    QApplication app;
    const QString output;
    QTemporaryDir home;
    QTemporaryDir dir;
};

// Waits until `window` shows framed by the window manager and `ready` holds, lets the last layout
// and paint happen, and saves the window with its frame to `path`. True when both went well.
inline bool saveWindowOnceReady(QWidget *window, const std::function<bool()> &ready,
                                const QString &path)
{
    const bool reached = fixtures::waitUntil([&] {
        return window->isVisible() &&
            window->frameGeometry().height() > window->geometry().height() && ready();
    });
    if (!reached)
        std::fprintf(stderr, "the window did not reach the state to show\n");
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    const QRect frame = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return shot.save(path) && reached;
}

} // namespace screenshot
