// Takes two screenshots of the toolbar on a real X server, to look at: a toolbar in each display
// mode, and a narrow one with its ">>" menu open.
//   scripts/xvfb-run build/bin/toolbar_screenshot OUTPUT-DIRECTORY
#include "toolbar/LHVBTKMenuItem.h"
#include "toolbar/LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"
#include "toolbar/LHViewBasedToolbar.h"
#include "toolbar/LHViewBasedToolbarItem.h"
#include "toolbar/LHViewBasedToolbarKit.h"

#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/desktop/ValidatedUserInterfaceItem.h"

#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Shows one set of nine default items in two windows and saves a picture of each: three stacked
// toolbars, one per display mode, and a toolbar too narrow for its items with the overflow menu
// opened by a simulated click. A single Delegate serves all four toolbars and gives each item a
// menu action, which ItemHandlingWindow handles and validates in the narrow window. Pictures are
// taken from the screen itself, so each window must be visible and settled before it is grabbed.
// The exit code is 0 only if the windows and the menu came up and both files were saved.
const QString Flexible = QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier);
const QString Space = QString::fromLatin1(LHViewBasedToolbarSpaceItemIdentifier);

QToolButton *iconButton(QStyle::StandardPixmap pixmap, int width = 32)
{
    auto *button = new QToolButton;
    button->setIcon(QApplication::style()->standardIcon(pixmap));
    // Keeps the button's frame drawn even when the pointer is not over it.
    button->setAutoRaise(false);
    button->resize(width, 24);
    return button;
}

// Two buttons side by side, as a segmented control.
QWidget *segmented()
{
    auto *control = new QWidget;
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(iconButton(QStyle::SP_ArrowBack));
    row->addWidget(iconButton(QStyle::SP_ArrowForward));
    // Two buttons of 32 next to each other, with no margins or spacing, make 64.
    control->resize(64, 24);
    return control;
}

// The narrow toolbar's window: it handles the items' action and refuses it for Delete, so the
// open menu shows one item disabled by its check.
class ItemHandlingWindow : public QWidget, public platform::UserInterfaceValidations
{
    Q_OBJECT

public:
    // Empty because only the menu's look matters. It is invokable so that it can be found by name
    // at run time.
    Q_INVOKABLE void performToolbarItem(QObject *) { }
    bool validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &item) override
    {
        // Refuses tag 3 alone; the delegate sets no tag on the other items, so they stay enabled.
        return item.tag() != DeleteTag;
    }
    static constexpr qint64 DeleteTag = 3;
};

class Delegate : public QObject, public LHViewBasedToolbarDelegate
{
public:
    // Several toolbars ask the same delegate for the same identifiers, and a widget can have only
    // one parent, so each call creates a new view and menu action.
    LHViewBasedToolbarItem *toolbarItemForItemIdentifier(LHViewBasedToolbar *,
                                                         const QString &identifier) override
    {
        QWidget *view = nullptr;
        QString label = identifier;
        // Left invalid for items of fixed width. Only "Search" sets both, so its field starts at
        // 120 and may range from 96 to 325.
        QSizeF minSize;
        QSizeF maxSize;
        if (identifier == "Back/Forward") {
            view = segmented();
        } else if (identifier == "View") {
            view = iconButton(QStyle::SP_FileDialogDetailedView);
        } else if (identifier == "Arrange") {
            auto *popUp = new QComboBox;
            popUp->addItems({"Name", "Kind", "Date Modified"});
            popUp->resize(110, 24);
            view = popUp;
        } else if (identifier == "New Folder") {
            view = iconButton(QStyle::SP_FileDialogNewFolder);
        } else if (identifier == "Get Info") {
            view = iconButton(QStyle::SP_FileDialogInfoView);
        } else if (identifier == "Delete") {
            view = iconButton(QStyle::SP_TrashIcon);
        } else if (identifier == "Search") {
            auto *field = new QLineEdit;
            field->setPlaceholderText("Search");
            field->setClearButtonEnabled(true);
            field->resize(120, 24);
            view = field;
            minSize = QSizeF(96, 24);
            maxSize = QSizeF(325, 24);
        } else {
            // Spaces and unknown identifiers leave before a menu action is created for them.
            return nullptr;
        }
        auto *menuItem = new QAction(label);
        // The action is given by name, so no connection to a particular window is made here and
        // the delegate can serve both.
        lhvbtk_setMenuItemAction(menuItem, "performToolbarItem:");
        if (identifier == "Delete")
            lhvbtk_setMenuItemTag(menuItem, ItemHandlingWindow::DeleteTag);
        return new LHViewBasedToolbarItem(identifier, view, label, menuItem, label, minSize,
                                          maxSize);
    }
    QStringList toolbarDefaultItemIdentifiers(LHViewBasedToolbar *) override
    {
        return {"Back/Forward", "View",   "Arrange", Space,   "New Folder",
                "Get Info",     "Delete", Flexible,  "Search"};
    }
    QStringList toolbarAllowedItemIdentifiers(LHViewBasedToolbar *) override
    {
        // The argument is unused by the default list, so null will do.
        return toolbarDefaultItemIdentifiers(nullptr);
    }
};

QPixmap grab(const QRect &area)
{
    // Window 0 is the whole screen and the area is in screen coordinates; whatever covers the area
    // is in the picture.
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                        area.height());
}

void settle()
{
    // The condition never holds, so events are handled for the full 300 milliseconds and pending
    // layout and painting can finish.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    Delegate delegate;

    QWidget modes;
    modes.setWindowTitle("Toolbar display modes");
    auto *column = new QVBoxLayout(&modes);
    column->setContentsMargins(10, 10, 10, 10);
    const char *const titles[] = {"Icon and Text", "Icon Only", "Text Only"};
    // The number is both the display mode and the index into titles, so the titles must stay in
    // the order of the modes.
    for (quint64 mode = 0; mode < 3; ++mode) {
        column->addWidget(new QLabel(QString::fromLatin1(titles[mode])));
        auto *toolbar = new LHViewBasedToolbar(QString(), QRect(0, 0, 760, 52));
        // The layout decides the final size; without a minimum it could make the toolbar lower
        // than 52.
        toolbar->setMinimumHeight(52);
        column->addWidget(toolbar);
        toolbar->setDelegate(&delegate);
        toolbar->setDisplayMode(mode);
    }
    // 780 less the two side margins of 10 leaves each toolbar the 760 it was created with.
    modes.setGeometry(20, 20, 780, 250);
    modes.show();
    // A failure is remembered and reported at the end, so the second picture is still attempted.
    const bool shown = fixtures::waitUntil([&] { return modes.isVisible(); });
    settle();
    const bool modesSaved = grab(modes.geometry()).save(output.filePath("toolbar-modes.png"));

    ItemHandlingWindow narrow;
    narrow.setWindowTitle("Narrow toolbar");
    // The views before "Search" take 64 + 32 + 110 + 32 + 32 + 32 = 302, and "Search" needs at
    // least 96, so 398 cannot fit into 330 even without the spaces and some items must overflow.
    auto *toolbar = new LHViewBasedToolbar(QString(), QRect(0, 0, 330, 52), &narrow);
    toolbar->setDelegate(&delegate);
    // The first window ends at 20 + 250 = 270, so starting at 320 keeps the two from covering each
    // other.
    narrow.setGeometry(20, 320, 330, 52);
    narrow.show();
    fixtures::waitUntil([&] { return narrow.isVisible(); });
    settle();
    LHViewBasedToolBarWrapItemsThatDontFitInWidthView *indicator = toolbar->overflowIndicator();
    QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
    // The menu may not exist yet, so the pointer is tested before its visibility.
    const bool open =
        fixtures::waitUntil([&] { return indicator->menu() && indicator->menu()->isVisible(); });
    settle();
    // A menu that is up has its geometry in screen coordinates, like the window, so the two can be
    // united. Otherwise the empty rectangle adds nothing and the window alone is grabbed.
    const QRect menuArea = open ? indicator->menu()->geometry() : QRect();
    const bool overflowSaved = grab(narrow.geometry().united(menuArea).adjusted(-10, -10, 10, 10))
                                   .save(output.filePath("toolbar-overflow.png"));
    if (!shown || !open)
        std::fprintf(stderr, "the windows or the menu did not come up\n");
    return shown && open && modesSaved && overflowSaved ? 0 : 1;
}

#include "toolbar_screenshot.moc"
