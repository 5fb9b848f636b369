// Real drags on an X server, driven by xdotool: a picture dragged from the palette lands in the
// toolbar where it is let go, and a toolbar item dragged onto the palette is removed. Run under
// scripts/xvfb-run --tray (a window manager places the palette).
#include "CustomizationTestSupport.h"

#include "toolbar/LHVBTKAppearance.h"
#include "toolbar/LHViewBasedToolbarCustomizationPalette.h"
#include "toolbar/LHViewBasedToolbarItemCustomizationPaletteImageView.h"
#include "toolbar/LHViewBasedToolbarItemWrapperView.h"

#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace toolbarfixtures;

namespace {

constexpr int Timeout = 20000;

bool runPointer(const QPoint &from, const QPoint &to)
{
    QProcess pointer;
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    pointer.start(QStringLiteral("xdotool"), fixtures::xdotoolDragPath(from, to));
    if (!pointer.waitForStarted())
        return false;
    // The drag runs in its own event loop meanwhile; wait without blocking it.
    if (!QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, Timeout))
        return false;
    return pointer.exitCode() == 0;
}

} // namespace

class TestToolbarCustomizationX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pictureDraggedIntoTheToolbar();
    void itemDraggedOntoThePalette();

private:
    QTemporaryDir m_config;
    std::unique_ptr<Delegate> m_delegate;
    std::unique_ptr<ToolbarWindow> m_window;
};

void TestToolbarCustomizationX11::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_config.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
}

void TestToolbarCustomizationX11::init()
{
    m_delegate = std::make_unique<Delegate>(
        QStringList {QStringLiteral("A40"), QStringLiteral("B50"), QStringLiteral("C60")});
    m_delegate->add(QStringLiteral("D70"));
    m_window = std::make_unique<ToolbarWindow>(QSize(500, 48), QStringLiteral("Main"));
    m_window->window.move(100, 100);
    m_window->toolbar->setAutosavesConfiguration(true);
    m_window->toolbar->setDelegate(m_delegate.get());
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->window));
    // The palette is placed under the toolbar from the window's global position.
    QVERIFY(fixtures::waitUntilPlaced(&m_window->window));
    m_window->toolbar->runCustomizationPaletteMenuItemAction(nullptr);
    QWidget *palette = m_window->toolbar->customizationPalette();
    QVERIFY(QTest::qWaitForWindowExposed(palette));
    QVERIFY(fixtures::waitUntilPlaced(palette));
    // The toolbar moves the palette's frame under itself once the window manager framed it.
    QVERIFY(
        fixtures::waitUntil([&] { return !m_window->toolbar->isPlacingCustomizationPalette(); }));
    QVERIFY(fixtures::waitUntilPlaced(palette));
    // The window manager has the last word on where the palette goes; keep it clear of the
    // toolbar so that a drop aimed at the toolbar lands there.
    const QRect toolbarFrame = m_window->window.frameGeometry();
    if (palette->frameGeometry().intersects(toolbarFrame)) {
        palette->move(toolbarFrame.left(), toolbarFrame.bottom() + 10);
        QVERIFY(fixtures::waitUntil(
            [&] { return !palette->frameGeometry().intersects(toolbarFrame); }));
        QVERIFY(fixtures::waitUntilPlaced(palette));
    }
}

void TestToolbarCustomizationX11::cleanup()
{
    lhvbtk_setSoundHandlerForTesting({});
    m_window.reset();
    m_delegate.reset();
    platform::systemUserDefaults()->clear();
}

void TestToolbarCustomizationX11::pictureDraggedIntoTheToolbar()
{
    LHViewBasedToolbar *toolbar = m_window->toolbar;
    QWidget *picture = nullptr;
    for (QObject *child : toolbar->customizationPalette()
                              ->customizableItemsContainerViewController()
                              ->availableItemsContainerView()
                              ->children())
        if (auto *view = qobject_cast<LHViewBasedToolbarItemCustomizationPaletteImageView *>(child);
            view && view->itemIdentifier() == QLatin1String("D"))
            picture = view;
    QVERIFY(picture);

    // Right of B's centre line (B spans x 56-106): D goes between B and C.
    const QPoint target = toolbar->mapToGlobal(QPoint(95, 24));
    QVERIFY2(!toolbar->customizationPalette()->frameGeometry().contains(target),
             "the palette covers the drop target");
    QVERIFY(runPointer(picture->mapToGlobal(picture->rect().center()), target));
    QTRY_COMPARE_WITH_TIMEOUT(identifiersOf(toolbar->items()), (QStringList {"A", "B", "D", "C"}),
                              Timeout);
    QCOMPARE(savedEntry(QStringLiteral("Main")).toStringList(), (QStringList {"A", "B", "D", "C"}));
    QVERIFY(itemNamed(toolbar, "D")->existingWrapperView()->isVisible());
    QCOMPARE(itemNamed(toolbar, "D")->existingWrapperView()->x(), 114);
}

void TestToolbarCustomizationX11::itemDraggedOntoThePalette()
{
    LHViewBasedToolbar *toolbar = m_window->toolbar;
    QStringList sounds;
    lhvbtk_setSoundHandlerForTesting(
        [&](const platform::Sound &sound) { sounds.append(sound.eventId()); });
    LHViewBasedToolbarCustomizationPalette *palette = toolbar->customizationPalette();
    const QPoint from =
        toolbar->mapToGlobal(itemNamed(toolbar, "B")->existingWrapperView()->geometry().center());
    const QPoint overPalette = palette->mapToGlobal(QPoint(palette->width() / 2, 60));
    QVERIFY(runPointer(from, overPalette));
    QTRY_COMPARE_WITH_TIMEOUT(identifiersOf(toolbar->items()), (QStringList {"A", "C"}), Timeout);
    QCOMPARE(sounds, QStringList {QStringLiteral("item-deleted")});
    QCOMPARE(savedEntry(QStringLiteral("Main")).toStringList(), (QStringList {"A", "C"}));
}

QTEST_MAIN(TestToolbarCustomizationX11)
#include "tst_toolbarcustomization_x11.moc"
