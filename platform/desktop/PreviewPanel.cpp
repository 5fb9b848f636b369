#include "platform/desktop/PreviewPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace platform {

PreviewPanelDataSource::~PreviewPanelDataSource() = default;
PreviewPanelDelegate::~PreviewPanelDelegate() = default;

bool PreviewPanelDelegate::previewPanelHandleEvent(PreviewPanel *, QEvent *)
{
    return false;
}

PreviewPanelController::~PreviewPanelController() = default;

bool PreviewPanelController::acceptsPreviewPanelControl(PreviewPanel *)
{
    return false;
}

void PreviewPanelController::beginPreviewPanelControl(PreviewPanel *panel)
{
    if (auto *source = dynamic_cast<PreviewPanelDataSource *>(this))
        panel->setDataSource(source);
    if (auto *delegate = dynamic_cast<PreviewPanelDelegate *>(this))
        panel->setDelegate(delegate);
}

void PreviewPanelController::endPreviewPanelControl(PreviewPanel *panel)
{
    // Another controller may have set its own meanwhile; that one stays.
    if (panel->dataSource() && panel->dataSource() == dynamic_cast<PreviewPanelDataSource *>(this))
        panel->setDataSource(nullptr);
    if (panel->delegate() && panel->delegate() == dynamic_cast<PreviewPanelDelegate *>(this))
        panel->setDelegate(nullptr);
}

namespace {

PreviewPanel *s_sharedPreviewPanel = nullptr;

// Calls `clear` when `object` is a QObject that is destroyed: the panel holds its data source,
// delegate and controller without owning them.
template<typename T>
QMetaObject::Connection clearWhenDestroyed(T *object, QObject *context, std::function<void()> clear)
{
    auto *qobject = dynamic_cast<QObject *>(object);
    if (!qobject)
        return {};
    return QObject::connect(qobject, &QObject::destroyed, context, std::move(clear));
}

} // namespace

struct PreviewPanel::Private
{
    PreviewPanelDataSource *dataSource = nullptr;
    PreviewPanelDelegate *delegate = nullptr;
    PreviewPanelController *controller = nullptr;
    QMetaObject::Connection dataSourceGuard;
    QMetaObject::Connection delegateGuard;
    QMetaObject::Connection controllerGuard;
    PreviewView *view = nullptr;
    qint64 index = -1;
    // The window the panel previews for: the active one before the panel itself became active.
    QPointer<QWidget> hostWindow;
    bool updatingController = false;
};

PreviewPanel *PreviewPanel::sharedPreviewPanel()
{
    if (!s_sharedPreviewPanel) {
        s_sharedPreviewPanel = new PreviewPanel;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, s_sharedPreviewPanel,
                         [] { delete s_sharedPreviewPanel; });
    }
    return s_sharedPreviewPanel;
}

bool PreviewPanel::sharedPreviewPanelExists()
{
    return s_sharedPreviewPanel;
}

PreviewPanel::PreviewPanel()
    : QWidget(nullptr, Qt::Tool)
    , d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("previewPanel"));
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->view = new PreviewView(PreviewView::Style::Normal, this);
    d->view->setShouldCloseWithWindow(false);
    layout->addWidget(d->view);
    resize(720, 540);
    d->hostWindow = QApplication::activeWindow();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        QWidget *window = now ? now->window() : nullptr;
        if (!window || window == this)
            return;
        d->hostWindow = window;
        // The panel follows the focus to whichever controller now accepts it.
        if (isVisible())
            updateController();
    });
    // Keys typed anywhere in the panel (its text and PDF views take the focus) reach the delegate
    // before the view under the focus consumes them.
    qApp->installEventFilter(this);
}

PreviewPanel::~PreviewPanel()
{
    if (s_sharedPreviewPanel == this)
        s_sharedPreviewPanel = nullptr;
}

PreviewPanelDataSource *PreviewPanel::dataSource() const
{
    return d->dataSource;
}

void PreviewPanel::setDataSource(PreviewPanelDataSource *dataSource)
{
    if (d->dataSource == dataSource)
        return;
    disconnect(d->dataSourceGuard);
    d->dataSource = dataSource;
    d->dataSourceGuard = clearWhenDestroyed(dataSource, this, [this] { d->dataSource = nullptr; });
}

PreviewPanelDelegate *PreviewPanel::delegate() const
{
    return d->delegate;
}

void PreviewPanel::setDelegate(PreviewPanelDelegate *delegate)
{
    if (d->delegate == delegate)
        return;
    disconnect(d->delegateGuard);
    d->delegate = delegate;
    d->delegateGuard = clearWhenDestroyed(delegate, this, [this] { d->delegate = nullptr; });
}

void PreviewPanel::reloadData()
{
    const qint64 count = d->dataSource
        ? std::max<qint64>(0, d->dataSource->numberOfPreviewItemsInPreviewPanel(this))
        : 0;
    if (count == 0)
        d->index = -1;
    else
        d->index = std::clamp<qint64>(d->index, 0, count - 1);
    const PreviewItemPtr item =
        d->index >= 0 ? d->dataSource->previewPanelPreviewItemAtIndex(this, d->index) : nullptr;
    d->view->setPreviewItem(item);
    QString title;
    if (item) {
        title = item->previewItemTitle();
        if (title.isEmpty())
            title = item->previewItemURL().fileName();
    }
    setWindowTitle(title);
}

qint64 PreviewPanel::currentPreviewItemIndex() const
{
    return d->index;
}

void PreviewPanel::setCurrentPreviewItemIndex(qint64 index)
{
    if (index == d->index)
        return;
    d->index = index;
    reloadData();
}

PreviewItemPtr PreviewPanel::currentPreviewItem() const
{
    return d->view->previewItem();
}

void PreviewPanel::makeKeyAndOrderFront()
{
    if (!isVisible()) {
        QWidget *host = QApplication::activeWindow();
        if (host && host != this)
            d->hostWindow = host;
        updateController();
        if (d->hostWindow && d->hostWindow->screen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(d->hostWindow->screen()->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void PreviewPanel::orderOut()
{
    hide();
    if (PreviewPanelController *controller = d->controller) {
        disconnect(d->controllerGuard);
        d->controller = nullptr;
        controller->endPreviewPanelControl(this);
    }
    d->view->close();
}

void PreviewPanel::updateController()
{
    if (d->updatingController)
        return;
    d->updatingController = true;
    PreviewPanelController *found = nullptr;
    if (QWidget *window = d->hostWindow) {
        QWidget *start = window->focusWidget() ? window->focusWidget() : window;
        for (QWidget *widget = start; widget; widget = widget->parentWidget()) {
            auto *controller = dynamic_cast<PreviewPanelController *>(widget);
            if (controller && controller->acceptsPreviewPanelControl(this)) {
                found = controller;
                break;
            }
            if (widget == window)
                break;
        }
    }
    if (found != d->controller) {
        PreviewPanelController *previous = d->controller;
        disconnect(d->controllerGuard);
        d->controller = found;
        if (previous)
            previous->endPreviewPanelControl(this);
        if (found) {
            d->controllerGuard =
                clearWhenDestroyed(found, this, [this] { d->controller = nullptr; });
            found->beginPreviewPanelControl(this);
        }
    }
    d->updatingController = false;
}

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

bool PreviewPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isVisible())
        return QWidget::eventFilter(watched, event);
    // Once per key: at its first receiver, the focus widget (or the panel when nothing in it has
    // the focus), and not again as it travels up to the parents.
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (!widget || widget != first || widget->window() != this)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (d->delegate && d->delegate->previewPanelHandleEvent(this, key))
        return true;
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Space) {
        orderOut();
        return true;
    }
    return false;
}

void PreviewPanel::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

void PreviewPanel::closeEvent(QCloseEvent *event)
{
    // Closed by its title bar: the same as being ordered out, and kept for the next showing.
    event->ignore();
    orderOut();
}

} // namespace platform
