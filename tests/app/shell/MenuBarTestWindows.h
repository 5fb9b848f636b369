// One window of each kind the application's menu bar tells apart, for its tests.
#pragma once

#include "shell/RVPopoverWindow.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>

// Stand-ins for the document windows, told apart by class as the real ones will be.
class TextDocumentWindowController : public QMainWindow
{
    Q_OBJECT
};

class ImageDocumentWindowController : public QMainWindow
{
    Q_OBJECT
};

struct MenuBarTestWindows
{
    ~MenuBarTestWindows()
    {
        popover.reset();
        text.reset();
        image.reset();
        settings.reset();
    }

    QList<QWidget *> all() const
    {
        return {popover.get(), text.get(), image.get(), settings.get()};
    }

    // "popover", "text", "image"; any other kind is the settings window.
    QWidget *ofKind(const QString &kind) const
    {
        if (kind == QLatin1String("popover"))
            return popover.get();
        if (kind == QLatin1String("text"))
            return text.get();
        if (kind == QLatin1String("image"))
            return image.get();
        return settings.get();
    }

    std::unique_ptr<RVPopoverWindow> popover = std::make_unique<RVPopoverWindow>();
    std::unique_ptr<TextDocumentWindowController> text =
        std::make_unique<TextDocumentWindowController>();
    std::unique_ptr<ImageDocumentWindowController> image =
        std::make_unique<ImageDocumentWindowController>();
    std::unique_ptr<QMainWindow> settings = std::make_unique<QMainWindow>();
};
