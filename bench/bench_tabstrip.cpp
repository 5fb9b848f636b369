// Resizing a tab strip of 100 tabs, offscreen: the time per Layout over 200 resizes, against
// setting the geometry of 100 plain QWidgets in a row per resize (the least any strip of 100
// widgets must do). Two runs: first a harder case than the program meets, a minimum of 10
// points with the width alternating so that every button gets a new width and a new cut of its
// title on each resize; then, on the last line, the strip as the program has it: 100 tabs
// overflowing at the usual 100-point minimum while its window is resized.
#include "BenchUtil.h"

#include "tabs/LHTabBarViewButtonStrip.h"
#include "tabs/QBTabBarViewTheme.h"
#include "tabs/TabBarGeometry.h"
#include "tabs/TabItem.h"

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int Tabs = 100;
constexpr int Resizes = 200;
constexpr int Rounds = 7;
constexpr int Height = 22;

class NullTabView : public InternalTabView
{
public:
    void selectTabViewItem(TabItem *) override { }
    void addTabViewItem(TabItem *) override { }
    void removeTabViewItem(TabItem *) override { }
    TabItem *selectedTabViewItem() const override { return nullptr; }
};

int widthAt(int step, bool alternating)
{
    // Alternating: 12,000 and 13,000 points for the tabs (plus the add button), so each resize
    // gives every button a new width and cuts its title afresh.
    return alternating ? (step % 2 ? 13026 : 12026) : 800 + step;
}

// The plain row: the same widths the strip's buttons get.
void placeRow(QWidget *row, const std::vector<QWidget *> &cells, int width, qreal minWidth)
{
    row->setGeometry(0, 100, width, Height);
    const qreal available = width - 26;
    qreal bw = std::ceil(available / Tabs);
    if (minWidth > bw)
        bw = minWidth;
    for (int i = 0; i < Tabs; ++i)
        cells[i]->setGeometry(int(i * bw), 0, int(bw), Height);
}

struct Result
{
    double ours;
    double baseline;
};

Result measure(QWidget &window, LHTabBarViewButtonStrip *strip, QWidget *row,
               const std::vector<QWidget *> &cells, bool alternating)
{
    const qreal minWidth = alternating ? 10 : 100;
    strip->setMinWidthForTabButtons(minWidth);
    const double ours = bench::bestOf(Rounds, [&] {
        for (int step = 0; step < Resizes; ++step)
            lhtb_setFrame(strip,
                          QRectF(0, window.height() - Height, widthAt(step, alternating), Height));
    });
    const double baseline = bench::bestOf(Rounds, [&] {
        for (int step = 0; step < Resizes; ++step)
            placeRow(row, cells, widthAt(step, alternating), minWidth);
    });
    return {ours / Resizes * 1000.0, baseline / Resizes * 1000.0};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    QWidget window;
    window.resize(13100, 200);
    NullTabView tabView;
    auto *strip = new LHTabBarViewButtonStrip(&tabView, QBTabBarViewTheme::make(),
                                              QRectF(0, 0, 800, Height), &window);
    std::vector<std::unique_ptr<TabItem>> items;
    for (int i = 0; i < Tabs; ++i) {
        items.push_back(std::make_unique<TabItem>());
        items.back()->setLabel(QStringLiteral("Folder number %1").arg(i));
        items.back()->setTabView(&tabView);
        strip->addTabViewItem(items.back().get());
    }
    auto *row = new QWidget(&window);
    std::vector<QWidget *> cells;
    for (int i = 0; i < Tabs; ++i)
        cells.push_back(new QWidget(row));
    window.show();
    QCoreApplication::processEvents();

    std::printf("tabs: %d, resizes: %d, best of %d rounds\n", Tabs, Resizes, Rounds);
    const Result alternating = measure(window, strip, row, cells, true);
    bench::report("tabstrip-every-button-resized", alternating.ours, alternating.baseline, "us");
    const Result overflowing = measure(window, strip, row, cells, false);
    bench::report("tabstrip", overflowing.ours, overflowing.baseline, "us");
    return 0;
}
