// Takes a screenshot of the customization palette open under a toolbar, with a picture dragged
// over the toolbar so that the gap shows where it would land, to look at on a real X server:
//   scripts/xvfb-run --tray build/bin/customization_screenshot OUTPUT-DIRECTORY
#include "CustomizationTestSupport.h"

#include "toolbar/LHViewBasedToolbarCustomizationPalette.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>

namespace {

// Opens the customization palette under a small toolbar, fakes a drag of "Trash" over it and saves
// a picture of both windows. The drag is made of events sent directly to the toolbar, so no real
// pointer moves and the gap stays open until the leave event after the grab. RealDelegate builds
// the items whenever the toolbar asks for one. The exit code is 0 when the picture was saved, 1
// when it was not and 2 without an output directory.
const QString Flexible = QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier);
const QString Space = QString::fromLatin1(LHViewBasedToolbarSpaceItemIdentifier);

// The button has no parent yet; it is handed on as the view of a toolbar item.
QToolButton *iconButton(QStyle::StandardPixmap pixmap)
{
    auto *button = new QToolButton;
    button->setIcon(QApplication::style()->standardIcon(pixmap));
    button->resize(32, 24);
    return button;
}

// Items with real widgets and labels, as a file manager's toolbar has them.
class RealDelegate : public QObject, public LHViewBasedToolbarDelegate
{
public:
    // Builds a new widget and item on every call, so no widget is shared between two items.
    LHViewBasedToolbarItem *toolbarItemForItemIdentifier(LHViewBasedToolbar *,
                                                         const QString &identifier) override
    {
        QWidget *view = nullptr;
        if (identifier == QLatin1String("Back"))
            view = iconButton(QStyle::SP_ArrowBack);
        else if (identifier == QLatin1String("Up"))
            view = iconButton(QStyle::SP_FileDialogToParent);
        else if (identifier == QLatin1String("New Folder"))
            view = iconButton(QStyle::SP_FileDialogNewFolder);
        else if (identifier == QLatin1String("Trash"))
            view = iconButton(QStyle::SP_TrashIcon);
        else if (identifier == QLatin1String("Info"))
            view = iconButton(QStyle::SP_MessageBoxInformation);
        else if (identifier == QLatin1String("Search")) {
            auto *field = new QLineEdit;
            field->setPlaceholderText(QStringLiteral("Search"));
            field->resize(140, 24);
            view = field;
        }
        // Both kinds of space and unknown identifiers match no branch and end here without an
        // item.
        if (!view)
            return nullptr;
        return new LHViewBasedToolbarItem(identifier, view, identifier, identifier);
    }
    QStringList toolbarDefaultItemIdentifiers(LHViewBasedToolbar *) override
    {
        // "Trash" is left out here but is in the allowed list, so the drag shows an item that is
        // not yet on the toolbar.
        return {QStringLiteral("Back"), QStringLiteral("Up"), Flexible, QStringLiteral("Search")};
    }
    QStringList toolbarAllowedItemIdentifiers(LHViewBasedToolbar *) override
    {
        return {QStringLiteral("Back"),
                QStringLiteral("Up"),
                QStringLiteral("New Folder"),
                QStringLiteral("Trash"),
                QStringLiteral("Info"),
                QStringLiteral("Search"),
                Flexible,
                Space};
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication has already removed the options it understands from argc, so only the program's
    // own arguments are counted.
    if (argc < 2) {
        std::fprintf(stderr, "usage: customization_screenshot OUTPUT-DIRECTORY\n");
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir config;
    // Only settings objects created later follow this path, so it is set before the toolbar
    // exists. The saved lists land in a temporary directory that is deleted at exit.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    const QDir output(QString::fromLocal8Bit(argv[1]));

    // Declared before the window so that it outlives the toolbar using it.
    RealDelegate delegate;
    toolbarfixtures::ToolbarWindow window(QSize(640, 56), QStringLiteral("Screenshot"));
    // ToolbarWindow made the window 680 by 96, 40 more than the toolbar each way; this gives it
    // the toolbar's width and room below for the palette.
    window.window.resize(640, 400);
    window.window.move(200, 120);
    window.toolbar->setAllowsUserCustomization(true);
    window.toolbar->setDelegate(&delegate);
    fixtures::waitUntil([&] { return window.window.isVisible(); });
    window.toolbar->runCustomizationPaletteMenuItemAction(nullptr);
    LHViewBasedToolbarCustomizationPalette *palette = window.toolbar->customizationPalette();
    fixtures::waitUntil([&] { return palette->isVisible(); });

    // "Trash" dragged from the palette, resting right of "Up": the gap opens after it.
    std::unique_ptr<QMimeData> drag(
        toolbarfixtures::ownDrag(QStringLiteral("Trash"), false, palette));
    const QWidget *up =
        toolbarfixtures::itemNamed(window.toolbar, QStringLiteral("Up"))->existingWrapperView();
    // 28 is half the toolbar's height of 56. The x lies just inside the right edge of "Up": a view
    // at 44 that is 32 wide has its right edge at 75, giving 73.
    toolbarfixtures::enter(window.toolbar, QPointF(up->geometry().right() - 2, 28), drag.get());
    // The condition never holds, so this simply lets events run for half a second while the gap
    // opens.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(500));

    const QRect area =
        window.window.frameGeometry().united(palette->frameGeometry()).adjusted(-10, -10, 10, 10);
    // Window 0 stands for the whole screen, so the palette, a window of its own, is in the picture
    // too.
    const bool saved = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .save(output.filePath(QStringLiteral("toolbar-customization.png")));
    // Ends the drag while its data still exists.
    toolbarfixtures::leave(window.toolbar);
    return saved ? 0 : 1;
}
