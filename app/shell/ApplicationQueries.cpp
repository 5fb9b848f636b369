/*
 * Answers questions about the program's windows by running a test over Qt's visible top-level
 * widgets. The full-screen, document and screen questions share one loop and differ in the test
 * they hand to it. Which windows count as document windows is decided by a function that
 * setDocumentWindowQuery stores in one process-wide slot. The document questions read that slot
 * anew at each call, so a replacement takes effect with the next question.
 */
#include "shell/ApplicationQueries.h"

#include "platform/desktop/DesktopSpaces.h"

#include <QApplication>
#include <QRectF>
#include <QScreen>
#include <QWidget>

namespace {

DocumentWindowQuery &documentWindowQuery()
{
    // Built on first use, so a query can be installed before main() without depending on the order
    // of static initialization.
    static DocumentWindowQuery query;
    return query;
}

template<typename Predicate>
bool anyVisibleWindow(Predicate predicate)
{
    // The list is a snapshot of plain pointers, so a predicate must not delete windows.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && predicate(window))
            return true;
    }
    return false;
}

} // namespace

bool doesApplicationHaveFullScreenWindow()
{
    return anyVisibleWindow([](QWidget *window) { return window->isFullScreen(); });
}

bool doesApplicationHaveFullScreenWindowOnActiveSpace()
{
    return anyVisibleWindow([](QWidget *window) {
        // The full-screen test comes first, so the desktop is looked up only for windows that pass
        // it.
        return window->isFullScreen() &&
            platform::DesktopSpaces::shared().isWindowOnCurrentDesktop(window->winId());
    });
}

bool doesApplicationHaveDocumentWindowControllerOpen()
{
    // A copy, so that a query that installs another one while running stays alive.
    const DocumentWindowQuery query = documentWindowQuery();
    if (!query)
        return false;
    return anyVisibleWindow([&query](QWidget *window) { return query(window); });
}

QList<QWidget *> applicationDocumentWindows()
{
    const DocumentWindowQuery query = documentWindowQuery();
    QList<QWidget *> found;
    if (!query)
        return found;
    anyVisibleWindow([&](QWidget *window) {
        if (query(window))
            found.append(window);
        // Refusing each window keeps the loop from stopping at the first match; the collected list
        // is the result.
        return false;
    });
    return found;
}

bool doesApplicationHaveWindowShowingInScreen(const QString &screenName, QPointF point)
{
    return anyVisibleWindow([&](QWidget *window) {
        const QScreen *screen = window->screen();
        if (!screen || screen->name() != screenName)
            return false;
        // QRectF makes the sums exact: a frame at left 100 with width 200 holds x = 100 and 299.5
        // but not 300.
        const QRectF frame = window->frameGeometry();
        return point.x() >= frame.left() && point.x() < frame.left() + frame.width() &&
            point.y() >= frame.top() && point.y() < frame.top() + frame.height();
    });
}

void setDocumentWindowQuery(DocumentWindowQuery query)
{
    documentWindowQuery() = std::move(query);
}
