/*
 * Stacks row views in a scrolling tool window and fits the window's height to them. The number of
 * rows is not counted here: the owner's callback is asked whenever the window decides to show,
 * close or resize, so the owner must have updated its own list before calling. Adding or removing
 * a view changes only the layout, and the owner calls updateWindowHeight afterwards. The event
 * filter repeats that measurement when the window manager's frame changes.
 */
#include "LHProgressRowsWindow.h"

#include "platform/runtime/MainQueue.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

LHProgressRowsWindow::LHProgressRowsWindow(const QString &title, int rowHeight,
                                           std::function<int()> rowCount, QObject *parent)
    : LHProgressRowsWindow(title, rowHeight, std::move(rowCount), Layout(), parent)
{ }

LHProgressRowsWindow::LHProgressRowsWindow(const QString &title, int rowHeight,
                                           std::function<int()> rowCount, const Layout &layout,
                                           QObject *parent)
    : QObject(parent)
    , m_rowHeight(rowHeight)
    , m_rowCount(std::move(rowCount))
    , m_layout(layout)
{
    // Has no parent widget, so the destructor must delete it.
    m_window = new QWidget(nullptr, Qt::Tool);
    m_window->setWindowTitle(title);
    // Closing must only hide the window, because `m_window` is used again when the next job shows
    // it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *outer = new QVBoxLayout(m_window);
    outer->setContentsMargins(0, 0, 0, m_layout.bottomPadding);
    outer->setSpacing(0);
    m_scrollArea = new QScrollArea(m_window);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_scrollArea->setWidget(rows);
    outer->addWidget(m_scrollArea);
    m_window->resize(m_layout.width, m_rowHeight + m_layout.bottomPadding);
    m_window->installEventFilter(this);
}

LHProgressRowsWindow::~LHProgressRowsWindow()
{
    delete m_window;
}

void LHProgressRowsWindow::addRowView(QWidget *view)
{
    // Before the stretch that keeps the rows at the top.
    m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, view);
}

// Takes the view out of the layout without deleting it. It remains a child of the rows' container,
// so unless hidden it would stay visible over the other rows.
void LHProgressRowsWindow::removeRowView(QWidget *view)
{
    m_rowsLayout->removeWidget(view);
    view->hide();
}

void LHProgressRowsWindow::showAfterDelayIfRowsRemain()
{
    // The rows are counted when the delay ends, not now: a job that took 0.4 seconds is gone by
    // then and no window appears.
    platform::afterDelay(this, ShowWindowDelaySeconds, [this] { showIfRowsRemain(); });
}

void LHProgressRowsWindow::showIfRowsRemain()
{
    if (m_rowCount() == 0)
        return;
    m_window->show();
    m_window->raise();
    // Comes after show() because the frame is measured and remembered only for a visible window.
    updateWindowHeight();
}

void LHProgressRowsWindow::closeIfEmpty()
{
    if (m_rowCount() == 0)
        m_window->close();
}

void LHProgressRowsWindow::updateWindowHeight()
{
    // 0 until the window manager framed the window.
    const int chrome = qMax(0, m_window->frameGeometry().height() - m_window->geometry().height());
    // A measured frame is never negative, so -1 differs from any real value and the next event on
    // the visible window measures afresh.
    m_lastChrome = m_window->isVisible() ? chrome : -1;
    // Three rows of 69 with a frame of 30 give 30 + 207 = 237, and 242 with a padding of 5. The
    // minimum of one row height below matters when no row is left.
    int height = chrome + m_rowCount() * m_rowHeight;
    if (m_rowHeight > height)
        height = m_rowHeight;
    height += m_layout.bottomPadding;

    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // Without a screen the rectangle is invalid, and the height is neither limited nor the window
    // moved.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const bool tooTall = available.isValid() && height > available.height();
    if (tooTall)
        height = available.height();
    m_scrollArea->setVerticalScrollBarPolicy(tooTall ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);

    // The top edge stays, unless the window would then reach below the available area.
    const QRect frame = m_window->frameGeometry();
    int top = frame.top();
    // QRect::bottom() is the last row inside, hence the + 1. With an area of 0 to 1079, a top of
    // 900 and a height of 242 the window would end at 1142, so its top becomes 1080 - 242 = 838.
    if (available.isValid() && m_window->isVisible() && top + height > available.bottom() + 1)
        top = qMax(available.top(), available.bottom() + 1 - height);
    m_window->setFixedWidth(m_layout.width);
    // `height` includes the frame but the setter takes the inner height, so the 242 above become
    // 212.
    m_window->setFixedHeight(qMax(0, height - chrome));
    if (m_window->isVisible() && top != frame.top())
        m_window->move(frame.left(), top);
}

bool LHProgressRowsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize: {
            // The frame arrives after showing; the height counts it once it is known.
            const int chrome =
                qMax(0, m_window->frameGeometry().height() - m_window->geometry().height());
            // Queued, since updateWindowHeight itself resizes and moves the window and so raises
            // these events again. The comparison ends that cycle once the frame stays the same.
            if (m_window->isVisible() && chrome != m_lastChrome)
                platform::mainQueue().async(this, [this] { updateWindowHeight(); });
            break;
        }
        case QEvent::WindowActivate:
            if (m_layout.closesWhenEmpty)
                closeIfEmpty();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
