// The shared preview panel: one tool window holding a preview view, fed by a data source and a
// delegate. A controller takes control the way the panel asks it to: the focus chain of the
// active window is searched for an object that accepts control.
#pragma once

#include "lhplatform_export.h"
#include "platform/desktop/PreviewView.h"

#include <QWidget>

#include <memory>

class QEvent;

namespace platform {

class PreviewPanel;

class LHPLATFORM_EXPORT PreviewPanelDataSource
{
public:
    virtual ~PreviewPanelDataSource();
    virtual qint64 numberOfPreviewItemsInPreviewPanel(PreviewPanel *panel) = 0;
    virtual PreviewItemPtr previewPanelPreviewItemAtIndex(PreviewPanel *panel, qint64 index) = 0;
};

class LHPLATFORM_EXPORT PreviewPanelDelegate
{
public:
    virtual ~PreviewPanelDelegate();
    // Events the panel receives (key presses among them); true when the delegate handled one.
    virtual bool previewPanelHandleEvent(PreviewPanel *panel, QEvent *event);
};

// Adopted by the objects in a window's focus chain that can drive the panel.
class LHPLATFORM_EXPORT PreviewPanelController
{
public:
    virtual ~PreviewPanelController();
    virtual bool acceptsPreviewPanelControl(PreviewPanel *panel);
    virtual void beginPreviewPanelControl(PreviewPanel *panel);
    virtual void endPreviewPanelControl(PreviewPanel *panel);
};

class LHPLATFORM_EXPORT PreviewPanel : public QWidget
{
    Q_OBJECT
public:
    // Made on first use; lives until the application ends.
    static PreviewPanel *sharedPreviewPanel();
    static bool sharedPreviewPanelExists();

    ~PreviewPanel() override;

    // Neither is owned; a data source or delegate that is a QObject is dropped when destroyed.
    PreviewPanelDataSource *dataSource() const;
    void setDataSource(PreviewPanelDataSource *dataSource);
    PreviewPanelDelegate *delegate() const;
    void setDelegate(PreviewPanelDelegate *delegate);

    // Asks the data source again and shows the item at the current index.
    void reloadData();
    // -1 when there is no item.
    qint64 currentPreviewItemIndex() const;
    void setCurrentPreviewItemIndex(qint64 index);
    PreviewItemPtr currentPreviewItem() const;

    // Takes control for the active window's controller, then shows and activates the panel.
    void makeKeyAndOrderFront();
    // Hides the panel; its controller gives up control.
    void orderOut();

    // Searches the active window's focus chain for a controller that accepts control; the
    // current one gets endPreviewPanelControl() when another one takes over or none is found.
    void updateController();
    PreviewPanelController *currentController() const;

    PreviewView *previewView() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    PreviewPanel();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
