// Showing the popover, the way a click on the status item does, until its first paint: the
// median of 50 shows, against showing a plain frameless window of the same size until its first
// paint, in the same process. The two alternate, so that both meet the same machine. Needs an X
// server: offscreen, nothing reaches a screen.
#include "BenchUtil.h"

#include "shell/PopoverAnchor.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverBackgroundView.h"
#include "shell/RVPopoverWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int Rounds = 50;
constexpr int WarmUpRounds = 3;
constexpr QSize ContentSize(600, 400);

class BenchAnchor : public PopoverAnchor
{
public:
    explicit BenchAnchor(QRectF rect)
        : m_rect(rect)
    { }
    std::optional<QRectF> anchorRectOnScreen() const override { return m_rect; }
    qreal anchorWidth() const override { return m_rect.width(); }

private:
    QRectF m_rect;
};

// Notes the paint of a widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *painting) { painting->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Milliseconds from show() to the first paint; hides again afterwards.
double showToPaint(PaintWatch &watch, const std::function<void()> &show,
                   const std::function<void()> &hide)
{
    watch.painted = false;
    QElapsedTimer timer;
    timer.start();
    show();
    fixtures::waitUntil([&watch] { return watch.painted; }, fixtures::WaitTimeout,
                        fixtures::Turn::Spin);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    hide();
    QCoreApplication::processEvents();
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    BenchAnchor anchor(QRectF(screen.right() + 1 - 300, screen.top(), 24, 24));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    content->resize(ContentSize);
    popover.setContentViewController(content);
    PaintWatch ourWatch(popover.window()->backgroundView());

    QWidget plain(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    plain.setAttribute(Qt::WA_QuitOnClose, false);
    PaintWatch plainWatch(&plain);

    std::vector<double> ours;
    std::vector<double> baseline;
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        const double our = showToPaint(
            ourWatch, [&popover] { popover.showRelativeToRectOfAnchorView(); },
            [&popover] { popover.close(); });
        // The plain window takes the place and size the popover had.
        plain.setGeometry(popover.window()->geometry());
        const double theirs = showToPaint(
            plainWatch, [&plain] { plain.show(); }, [&plain] { plain.hide(); });
        if (round >= WarmUpRounds) {
            ours.push_back(our);
            baseline.push_back(theirs);
        }
    }

    bench::report("popover", bench::median(ours), bench::median(baseline), "ms");
    return 0;
}
