// Dragging a tab along a strip of 100 tabs, offscreen: the median time of one drag update that
// moves the tab by a slot, over 1,000 updates, against the median time of the strip's full Layout
// (every button placed anew) of the same strip, over 1,000 resizes.
#include "BenchUtil.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBTabBarViewTheme.h"
#include "tabs/TabBarGeometry.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int Tabs = 100;
constexpr int Updates = 1000;
constexpr int Height = 200;
// Wide enough that the 100-point tabs do not overflow: no autoscroll zone is near.
constexpr int Width = Tabs * 100 + 26;

class MovingDelegate : public LHTabViewDelegate
{
public:
    bool tabViewCanBeginDraggingTabViewItem(LHTabBarView *, TabItem *) override { return true; }
    bool tabViewCanMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *, quint64,
                                                   quint64) override
    {
        return true;
    }
    void tabViewDidMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *, quint64,
                                                   quint64) override
    {
        ++moves;
    }
    int moves = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(Width + 200, 300);
    MovingDelegate delegate;
    auto *bar = new LHTabBarView(QBTabBarViewTheme::make(), QRectF(0, 0, Width, Height), &window);
    bar->setDelegate(&delegate);
    std::vector<std::unique_ptr<TabItem>> items;
    for (int i = 0; i < Tabs; ++i) {
        items.push_back(std::make_unique<TabItem>());
        items.back()->setLabel(QStringLiteral("Folder number %1").arg(i));
        bar->addTabViewItem(items.back().get());
    }
    bar->selectTabViewItemAtIndex(Tabs / 2);
    window.show();
    QCoreApplication::processEvents();
    LHTabBarViewButtonStrip *strip = bar->tabViewButtonStrip();

    // The dragged tab goes back and forth between two slots: every update moves it.
    std::vector<double> updates;
    updates.reserve(Updates);
    LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &, QDrag &drag) {
        const int left = (Tabs / 2) * 100;
        // Qt hands moves only to the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(left + 50, 11), Qt::MoveAction, drag.mimeData(),
                              Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &enter);
        for (int i = 0; i < Updates; ++i) {
            const QPointF point(i % 2 == 0 ? left + 170 : left + 20, 11);
            QDragMoveEvent event(point.toPoint(), Qt::MoveAction, drag.mimeData(), Qt::LeftButton,
                                 Qt::NoModifier);
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::sendEvent(strip, &event);
            updates.push_back(timer.nsecsElapsed() / 1e3);
        }
        return Qt::IgnoreAction;
    });
    if (!strip->beginDraggingTabBarViewButton(strip->selectedTabButton())) {
        std::fprintf(stderr, "the drag did not start\n");
        return 1;
    }
    LHDraggingSession::setRunnerForTesting({});
    if (delegate.moves != Updates) {
        std::fprintf(stderr, "expected %d moves, saw %d\n", Updates, delegate.moves);
        return 1;
    }

    // The full Layout: each resize gives the buttons a new width, so all of them are placed.
    std::vector<double> layouts;
    layouts.reserve(Updates);
    for (int i = 0; i < Updates; ++i) {
        const qreal width = i % 2 == 0 ? Width + 100 : Width;
        QElapsedTimer timer;
        timer.start();
        lhtb_setFrame(strip, QRectF(0, 0, width, 22));
        layouts.push_back(timer.nsecsElapsed() / 1e3);
    }
    std::printf("tabs: %d, drag updates and layouts: %d each, medians\n", Tabs, Updates);
    bench::report("tabdrag", bench::median(updates), bench::median(layouts), "us");
    return 0;
}
