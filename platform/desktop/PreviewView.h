// The preview of one file's contents: pictures, PDF documents, text and Markdown, SVG drawings,
// audio and video, and anything else as its type icon with its name, size and dates. Files are
// decoded off the main thread under the thumbnail limits, so a hostile file costs its icon only.
#pragma once

#include "lhplatform_export.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QMenu;

namespace platform {

// What a preview shows: the file and the title it goes by (an alias shows its target under its
// own name).
class LHPLATFORM_EXPORT PreviewItem
{
public:
    virtual ~PreviewItem();
    virtual QUrl previewItemURL() const = 0;
    // Empty: the file's own name.
    virtual QString previewItemTitle() const;
};
using PreviewItemPtr = std::shared_ptr<PreviewItem>;

// A plain file URL as a preview item.
class LHPLATFORM_EXPORT PreviewURLItem : public PreviewItem
{
public:
    explicit PreviewURLItem(const QUrl &url);
    QUrl previewItemURL() const override;

private:
    QUrl m_url;
};

class LHPLATFORM_EXPORT PreviewView : public QWidget
{
    Q_OBJECT
public:
    // Normal shows the contents with their controls (PDF pages, media transport); compact the
    // contents alone.
    enum class Style : unsigned { Normal = 0, Compact = 1 };
    // What the view shows at the moment.
    enum class ContentKind { None, Loading, Image, Pdf, Text, Markdown, Svg, Audio, Video, Icon };
    Q_ENUM(ContentKind)

    explicit PreviewView(Style style = Style::Normal, QWidget *parent = nullptr);
    ~PreviewView() override;

    Style style() const;

    PreviewItemPtr previewItem() const;
    void setPreviewItem(PreviewItemPtr item);
    // A URL item for `url`; an empty URL clears the preview.
    void setPreviewItem(const QUrl &url);
    // Reads the current item's file again.
    void refreshPreviewItem();

    // Whether close() runs when the window holding the view closes; true by default.
    bool shouldCloseWithWindow() const;
    void setShouldCloseWithWindow(bool close);

    // Releases the item and stops any playback; the view shows nothing afterwards.
    void close();

    // Shown on a right click over the view; not owned.
    QMenu *menu() const;
    void setMenu(QMenu *menu);

    ContentKind contentKind() const;

Q_SIGNALS:
    // The contents (or the icon standing in for them) are in place for the current item.
    void previewLoaded(platform::PreviewView::ContentKind kind);
    // The first paint after previewLoaded().
    void previewPainted();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
