#include "platform/desktop/PreviewView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

namespace platform {

PreviewItem::~PreviewItem() = default;

QString PreviewItem::previewItemTitle() const
{
    return {};
}

PreviewURLItem::PreviewURLItem(const QUrl &url)
    : m_url(url)
{ }

QUrl PreviewURLItem::previewItemURL() const
{
    return m_url;
}

struct PreviewView::Private
{
    Style style = Style::Normal;
    PreviewItemPtr item;
    bool shouldCloseWithWindow = true;
    QPointer<QMenu> menu;
    ContentKind kind = ContentKind::None;
};

PreviewView::PreviewView(Style style, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->style = style;
}

PreviewView::~PreviewView() = default;

PreviewView::Style PreviewView::style() const
{
    return d->style;
}

PreviewItemPtr PreviewView::previewItem() const
{
    return d->item;
}

void PreviewView::setPreviewItem(PreviewItemPtr item)
{
    d->item = std::move(item);
}

void PreviewView::setPreviewItem(const QUrl &url)
{
    setPreviewItem(url.isEmpty() ? nullptr : std::make_shared<PreviewURLItem>(url));
}

void PreviewView::refreshPreviewItem() { }

bool PreviewView::shouldCloseWithWindow() const
{
    return d->shouldCloseWithWindow;
}

void PreviewView::setShouldCloseWithWindow(bool close)
{
    d->shouldCloseWithWindow = close;
}

void PreviewView::close()
{
    d->item.reset();
}

QMenu *PreviewView::menu() const
{
    return d->menu;
}

void PreviewView::setMenu(QMenu *menu)
{
    d->menu = menu;
}

PreviewView::ContentKind PreviewView::contentKind() const
{
    return d->kind;
}

void PreviewView::contextMenuEvent(QContextMenuEvent *event)
{
    if (d->menu)
        d->menu->popup(event->globalPos());
}

bool PreviewView::event(QEvent *event)
{
    return QWidget::event(event);
}

bool PreviewView::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

} // namespace platform
