// Takes a screenshot of the navigation controls on an X server, to look at: a window with a
// back/forward control, the path pull-down opened on a five-level path, and the path bar.
//   scripts/xvfb-run --tray build/bin/navigation_screenshot OUTPUT.png
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"

#include "platform/desktop/KeyModifiers.h"
#include "platform/thumbnails/FileIcons.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

// Receives the controls' actions, as the pane would.
class Pane : public QObject
{
    Q_OBJECT

public:
    // Q_INVOKABLE puts both methods in the meta-object, where they can be found by name. The
    // action strings set in main, "navigate:" and "pathSelectorChanged:", are these names with a
    // colon added, so a rename has to be made in both places.
    Q_INVOKABLE void navigate(QObject *) { }
    Q_INVOKABLE void pathSelectorChanged(QObject *) { }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    // Checked after QApplication has taken its own options out of argv, so only the program's
    // arguments are counted. A missing argument exits with 2, a later failure with 1.
    if (argc < 2) {
        err << "usage: navigation_screenshot OUTPUT.png\n";
        return 2;
    }
    platform::FileIcons::ensureIconTheme();
    QTemporaryDir root;
    // The "&" in "R&D" marks a mnemonic in Qt menu texts, so this level shows how the pull-down
    // writes such a name.
    const QString deepest = root.path() + QStringLiteral("/Projects/R&D/Quillbox/Designs/Icons");
    if (!root.isValid() || !QDir().mkpath(deepest))
        return 1;

    Pane pane;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Navigation controls"));
    auto *layout = new QVBoxLayout(&window);
    auto *toolbar = new QHBoxLayout;
    auto *backForward = new LHSegmentedControl(&window);
    backForward->setSegmentCount(2);
    backForward->setTrackingMode(LHSegmentedControl::TrackingMode::Momentary);
    backForward->setImageForSegment(window.style()->standardIcon(QStyle::SP_ArrowBack), 0);
    backForward->setImageForSegment(window.style()->standardIcon(QStyle::SP_ArrowForward), 1);
    backForward->setToolTipForSegment(QStringLiteral("Back (Ctrl+[)"), 0);
    backForward->setToolTipForSegment(QStringLiteral("Forward (Ctrl+])"), 1);
    // Leaves Back enabled and Forward disabled, so one picture shows both looks.
    backForward->setEnabledForSegment(false, 1);
    backForward->setAction(QStringLiteral("navigate:"));
    backForward->setTarget(&pane);
    backForward->setKeyEquivalentWithModifierMaskForSegmentAtIndex(QStringLiteral("["),
                                                                   platform::KeyModifierCommand, 0);
    backForward->setKeyEquivalentWithModifierMaskForSegmentAtIndex(QStringLiteral("]"),
                                                                   platform::KeyModifierCommand, 1);
    auto *selector = new LHPathSelectorButton(QUrl::fromLocalFile(deepest + u'/'), &window);
    selector->setTarget(&pane);
    selector->setAction(QStringLiteral("pathSelectorChanged:"));
    selector->setToolTip(QStringLiteral("Path"));
    toolbar->addWidget(backForward);
    toolbar->addWidget(selector);
    toolbar->addStretch(1);
    layout->addLayout(toolbar);
    layout->addStretch(1);
    auto *pathBar = new LHPathControl(&window);
    // A local of main, so it is still alive when the picture is taken.
    QMenu templateMenu;
    templateMenu.addAction(QStringLiteral("Open in New Tab"));
    templateMenu.addAction(QStringLiteral("Copy Path"));
    pathBar->setTemplateMenuForPathControlItems(&templateMenu);
    pathBar->setURL(QUrl::fromLocalFile(deepest + u'/'));
    layout->addWidget(pathBar);
    window.resize(760, 380);
    window.move(40, 40);
    window.show();
    window.activateWindow();
    // The pull-down is placed from the selector's global position, so the window must be up before
    // that is worked out.
    if (!QTest::qWaitForWindowActive(&window))
        return 1;

    QMenu *menu = selector->menu();
    // The point (0, height) is the selector's lower left corner, so the menu hangs directly below
    // the button.
    menu->popup(selector->mapToGlobal(QPoint(0, selector->height())));
    if (!QTest::qWaitForWindowExposed(menu))
        return 1;
    // Handles the events still queued, paints among them, before the pixels are read.
    QCoreApplication::processEvents();
    // The menu is a window of its own and may reach past the main one, so the area is the union of
    // both plus 10 pixels on each side. With the frame at (40, 40) and the menu inside it, the
    // area starts at (30, 30).
    const QRect area = window.frameGeometry().united(menu->geometry()).adjusted(-10, -10, 10, 10);
    // Window id 0 stands for the whole screen, which brings the window frame and the open menu
    // into one picture; grabbing the widget would give neither.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    if (!shot.save(QString::fromLocal8Bit(argv[1])))
        return 1;
    QTextStream(stdout) << "saved " << argv[1] << "\n";
    return 0;
}

#include "navigation_screenshot.moc"
