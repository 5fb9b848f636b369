// The checksum window: one row per given file, computing its checksum at once, stacked like the
// progress windows' rows and as tall as they are (it scrolls only when taller than the screen).
// The application makes one per request, keeps it while its window is open and lets it go when
// its delegate hears that the window closed. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"
#include "platform/runtime/WeakInterface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

class LHChecksumViewerViewController;
class LHChecksumViewerWindowController;
class LHProgressRowsWindow;
class QLabel;
class QScrollArea;
class QWidget;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHChecksumViewerWindowControllerDelegate
{
public:
    virtual ~LHChecksumViewerWindowControllerDelegate();
    // The window is about to close. The controller is still in use: let it go later, not here.
    virtual void
    checksumViewerWindowControllerDidClose(LHChecksumViewerWindowController *controller) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHChecksumViewerWindowController : public QObject
{
    Q_OBJECT
public:
    explicit LHChecksumViewerWindowController(const QSet<QUrl> &fileURLs,
                                              QObject *parent = nullptr);
    ~LHChecksumViewerWindowController() override;

    QSet<QUrl> fileURLs() const { return _fileURLs; }
    LHChecksumViewerWindowControllerDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHChecksumViewerWindowControllerDelegate *delegate)
    {
        _delegate.reset(delegate);
    }

    // The window, made with its rows (whose checksums start computing) on first use.
    QWidget *window();
    bool isWindowLoaded() const { return m_rowsWindow != nullptr; }
    // Shows the window in front and active.
    void showWindow();

    QLabel *noFilesSpecifiedLabel() const { return _noFilesSpecifiedLabel; }
    // Where the rows stack and scroll.
    QScrollArea *tableView() const;
    QList<LHChecksumViewerViewController *> viewControllers() const;
    QList<QUrl> orderedFileURLs() const { return _orderedFileURLs; }

    // A new row for the file at `row`, kept for the window's life.
    LHChecksumViewerViewController *tableViewViewForRow(int row);
    void tableViewDidAddRowView(int row);
    void tableViewDidRemoveRowView(int row);
    void windowWillClose();

protected:
    virtual void windowDidLoad();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateWindowHeight();

    QSet<QUrl> _fileURLs;
    platform::WeakInterface<LHChecksumViewerWindowControllerDelegate> _delegate;
    QPointer<QLabel> _noFilesSpecifiedLabel;
    QList<QPointer<LHChecksumViewerViewController>> _viewControllers;
    QList<QUrl> _orderedFileURLs;

    LHProgressRowsWindow *m_rowsWindow = nullptr;
};
