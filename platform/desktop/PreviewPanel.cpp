/*
 * Keeps one shared panel, made on first request through a private constructor, with a preview view
 * inside it. Its state sits in a struct behind d: the index, and plain pointers to the data
 * source, delegate and controller, none of which the panel owns. The current item is read from the
 * view, not looked up by the index.
 */
#include "platform/desktop/PreviewPanel.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace platform {

// Defined out of line, which gives the virtual table of each interface one home in this library.
PreviewPanelDataSource::~PreviewPanelDataSource() = default;
PreviewPanelDelegate::~PreviewPanelDelegate() = default;

// Reports the event as not handled, so a delegate without interest in events need not override it.
bool PreviewPanelDelegate::previewPanelHandleEvent(PreviewPanel *, QEvent *)
{
    return false;
}

PreviewPanelController::~PreviewPanelController() = default;

// Declines by default: a subclass has to opt in to controlling the panel.
bool PreviewPanelController::acceptsPreviewPanelControl(PreviewPanel *)
{
    return false;
}

void PreviewPanelController::beginPreviewPanelControl(PreviewPanel *) { }
void PreviewPanelController::endPreviewPanelControl(PreviewPanel *) { }

struct PreviewPanel::Private
{
    PreviewPanelDataSource *dataSource = nullptr;
    PreviewPanelDelegate *delegate = nullptr;
    PreviewPanelController *controller = nullptr;
    // A child widget of the panel: QWidget's destructor deletes it after this struct is gone, so
    // nothing here may delete it.
    PreviewView *view = nullptr;
    qint64 index = -1;
};

namespace {
PreviewPanel *s_panel = nullptr;
}

PreviewPanel *PreviewPanel::sharedPreviewPanel()
{
    if (!s_panel)
        s_panel = new PreviewPanel;
    return s_panel;
}

// Unlike sharedPreviewPanel(), asks without making the panel.
bool PreviewPanel::sharedPreviewPanelExists()
{
    return s_panel;
}

// No parent is passed to QWidget, which makes the panel a window of its own.
PreviewPanel::PreviewPanel()
    : d(std::make_unique<Private>())
{
    d->view = new PreviewView(PreviewView::Style::Normal, this);
}

PreviewPanel::~PreviewPanel()
{
    // Without this, sharedPreviewPanel() would go on returning the deleted panel; cleared, it
    // makes a new one.
    if (s_panel == this)
        s_panel = nullptr;
}

PreviewPanelDataSource *PreviewPanel::dataSource() const
{
    return d->dataSource;
}

void PreviewPanel::setDataSource(PreviewPanelDataSource *dataSource)
{
    d->dataSource = dataSource;
}

PreviewPanelDelegate *PreviewPanel::delegate() const
{
    return d->delegate;
}

void PreviewPanel::setDelegate(PreviewPanelDelegate *delegate)
{
    d->delegate = delegate;
}

void PreviewPanel::reloadData() { }

qint64 PreviewPanel::currentPreviewItemIndex() const
{
    return d->index;
}

void PreviewPanel::setCurrentPreviewItemIndex(qint64 index)
{
    d->index = index;
}

PreviewItemPtr PreviewPanel::currentPreviewItem() const
{
    return d->view->previewItem();
}

void PreviewPanel::makeKeyAndOrderFront()
{
    show();
}

void PreviewPanel::orderOut()
{
    hide();
}

void PreviewPanel::updateController() { }

PreviewPanelController *PreviewPanel::currentController() const
{
    return d->controller;
}

PreviewView *PreviewPanel::previewView() const
{
    return d->view;
}

bool PreviewPanel::event(QEvent *event)
{
    return QWidget::event(event);
}

void PreviewPanel::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

void PreviewPanel::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

} // namespace platform
