// The stacking window shared by the copy, move and checksum windows: a tool window of fixed width
// holding one row per job, as tall as its rows plus the window manager's frame (never taller than
// the screen's available area, its top edge kept; it scrolls only then), shown only for work that
// still runs a second after it was added, and closed once it holds no row. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QObject>

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHProgressRowsWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr int WindowWidth = 472;
    // Below the last row.
    static constexpr int BottomPadding = 5;
    // A job shows the window only when it still runs this long after it was added.
    static constexpr double ShowWindowDelaySeconds = 1.0;

    // What differs between the windows that stack rows.
    struct Layout
    {
        int width = WindowWidth;
        int bottomPadding = BottomPadding;
        // Whether activating the window closes it when it has no row left (progress windows).
        bool closesWhenEmpty = true;
    };

    // `rowCount` answers how many rows the owner still has (a row counts until it finished).
    LHProgressRowsWindow(const QString &title, int rowHeight, std::function<int()> rowCount,
                         QObject *parent = nullptr);
    LHProgressRowsWindow(const QString &title, int rowHeight, std::function<int()> rowCount,
                         const Layout &layout, QObject *parent = nullptr);
    ~LHProgressRowsWindow() override;

    QWidget *window() const { return m_window; }
    // The area the rows scroll in; an owner may hide it to show something else in its place.
    QScrollArea *scrollArea() const { return m_scrollArea; }

    // Appends a row's view below the others.
    void addRowView(QWidget *view);
    void removeRowView(QWidget *view);
    // Shows the window ShowWindowDelaySeconds from now if the owner then still has rows.
    void showAfterDelayIfRowsRemain();
    // Closes the window when the owner has no rows left.
    void closeIfEmpty();
    // The window's height for its rows, by the real frame; called whenever rows come or go.
    void updateWindowHeight();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showIfRowsRemain();

    int m_rowHeight;
    std::function<int()> m_rowCount;
    Layout m_layout;
    QWidget *m_window = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    // The window manager's frame as last measured; its change calls for a new height.
    int m_lastChrome = -1;
};
