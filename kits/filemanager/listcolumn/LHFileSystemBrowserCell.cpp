/*
 * Draws one browser row (tint, icon, tag image, copy progress bar, elided title) and prepares the
 * rename editor and drag images for it. setObjectValue fills the cell from an item; if that item
 * is being copied, the cell also observes its progress notices, each of which stores the new value
 * and requests a repaint. layoutForFrame works out the geometry from the current state and
 * drawInteriorWithFrame paints it, so state must be set before drawing. Observer callbacks hold a
 * raw pointer to the cell, so their tokens are kept beside the bound items and removed on
 * unbinding or destruction.
 */
#include "LHFileSystemBrowserCell.h"

#include "filemanager/model/StringExtras.h"

#include "imagebrowser/LHImageBrowserItem.h"

#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Posted by setUpFieldEditorAttributes with the cell, not the editor, as its object.
const char LHFileSystemBrowserCellSetUpFieldEditorAttributesNotification[] =
    "FileSystemBrowserCellSetUpFieldEditorAttributesNotification";

// ---- BaseFileSystemBrowserCell ----

BaseFileSystemBrowserCell::BaseFileSystemBrowserCell() = default;

// The registered callbacks capture `this`, so the tokens still held must be given back before the
// cell's memory goes.
BaseFileSystemBrowserCell::~BaseFileSystemBrowserCell()
{
    for (const auto &[item, token] : m_boundObjects)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_boundObjects.clear();
}

LHFileURLImageBrowserItemArray BaseFileSystemBrowserCell::boundObjects() const
{
    LHFileURLImageBrowserItemArray items;
    for (const auto &entry : m_boundObjects)
        items.append(entry.first);
    return items;
}

// Falls back from a font set on the cell to the control view's font, then to the application's, so
// a cell without a view can still be measured.
QFont BaseFileSystemBrowserCell::font() const
{
    if (m_hasFont)
        return m_font;
    return m_controlView ? m_controlView->font() : QApplication::font();
}

void BaseFileSystemBrowserCell::setFont(const QFont &font)
{
    m_font = font;
    m_hasFont = true;
}

// Copies the icon, its alpha, the tint and the tag image. Title, item, font, enabled state and
// progress bindings stay as they are in `other`.
void BaseFileSystemBrowserCell::copyDisplayStateTo(BaseFileSystemBrowserCell &other) const
{
    other.m_image = m_image;
    other.m_labelBackgroundColor = m_labelBackgroundColor;
    other.m_tagImage = m_tagImage;
    other.m_alphaValueForIconImage = m_alphaValueForIconImage;
}

QRectF BaseFileSystemBrowserCell::imageRectForBounds(const QRectF &bounds)
{
    // Truncation keeps the vertical offset whole so the icon isn't shifted by half a unit: 3 spare
    // units put 1 above the icon and 2 below.
    return {bounds.x() + IconInset, bounds.y() + std::trunc((bounds.height() - IconSize) / 2),
            IconSize, IconSize};
}

QRectF BaseFileSystemBrowserCell::titleRectForBounds(const QRectF &bounds)
{
    return bounds.adjusted(TitleInset, 0, 0, 0);
}

// The width the full, unelided title needs, whatever the bounds. Room for a tag image or progress
// bar isn't included.
QSizeF BaseFileSystemBrowserCell::cellSizeForBounds(const QRectF &bounds) const
{
    Q_UNUSED(bounds);
    const QFontMetricsF metrics(font());
    return {metrics.horizontalAdvance(m_stringValue) + TitleInset, CellHeight};
}

// Judged from the palette's window colour, not a system setting: lightness runs from 0 to 255, so
// 127 counts as dark and 128 as light.
bool BaseFileSystemBrowserCell::isEffectivelyInDarkMode() const
{
    const QPalette palette = m_controlView ? m_controlView->palette() : QApplication::palette();
    return palette.color(QPalette::Window).lightness() < 128;
}

// With a light palette the colour comes from the palette by enabled and highlighted state. With a
// dark one it also depends on whether the control's window is active; a cell without a view counts
// as inactive.
QColor BaseFileSystemBrowserCell::textColor() const
{
    const QPalette palette = m_controlView ? m_controlView->palette() : QApplication::palette();
    if (!isEffectivelyInDarkMode())
        return palette.color(m_enabled ? QPalette::Active : QPalette::Disabled,
                             m_highlighted ? QPalette::HighlightedText : QPalette::Text);
    const bool key = m_controlView && m_controlView->isActiveWindow();
    if (m_highlighted)
        return key ? QColor(Qt::white) : QColor(Qt::black);
    return key ? palette.color(m_enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text)
               : QColor(Qt::black);
}

void BaseFileSystemBrowserCell::drawTitleInteriorWithFrame(QPainter *painter,
                                                           const QRectF &frame) const
{
    const QFont titleFont = font();
    const QFontMetricsF metrics(titleFont);
    // Elided with the same font that is set on the painter below; measuring with another would cut
    // the name too early or let it overrun the frame.
    const QString shown = metrics.elidedText(m_stringValue, Qt::ElideRight, frame.width());
    painter->save();
    painter->setFont(titleFont);
    painter->setPen(textColor());
    painter->drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

void BaseFileSystemBrowserCell::drawWithExpansionFrame(QPainter *painter, const QRectF &frame) const
{
    drawTitleInteriorWithFrame(painter, frame);
}

void BaseFileSystemBrowserCell::doBindCurrentItemValueCopyProgressValue(
    const LHFileURLImageBrowserItemPtr &item)
{
    if (!item)
        return;
    // One registration per item: a second one would deliver each notice twice, and unbinding,
    // which stops at the first match, would leave one behind.
    for (const auto &entry : m_boundObjects) {
        if (entry.first == item)
            return;
    }
    // The address of the LHImageBrowserItem base is the observed identity. progressNotice compares
    // against the same cast, and the two must stay alike because a base's address can differ from
    // the object's.
    const void *object = static_cast<const LHImageBrowserItem *>(item.get());
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHImageBrowserItemCopyOperationProgressValueDidChangeNotification),
        object, [this](const platform::Notification &note) { progressNotice(note.object); });
    m_boundObjects.emplace_back(item, token);
}

void BaseFileSystemBrowserCell::unbindItemValueCopyProgressBinding(
    const LHFileURLImageBrowserItemPtr &item)
{
    if (!item)
        return;
    for (auto it = m_boundObjects.begin(); it != m_boundObjects.end(); ++it) {
        if (it->first == item) {
            platform::NotificationCenter::defaultCenter().removeObserver(it->second);
            m_boundObjects.erase(it);
            // Erasing invalidates the iterator, so the loop must end here; binding refuses
            // duplicates, so no second entry can remain.
            return;
        }
    }
}

void BaseFileSystemBrowserCell::progressNotice(const void *object)
{
    // An item this cell showed earlier may still be followed; only the current one counts.
    if (!m_itemValue || object != static_cast<const LHImageBrowserItem *>(m_itemValue.get()))
        return;
    // The notice is used just to identify the item; the progress itself is read from the item at
    // this moment.
    copyFileProgressValueDidChange(m_itemValue->currentCopyOperationProgressValue());
}

void BaseFileSystemBrowserCell::copyFileProgressValueDidChange(double progress)
{
    Q_UNUSED(progress);
}

QIcon BaseFileSystemBrowserCell::genericDocumentIcon()
{
    return platform::FileIcons::iconForMimeType(QStringLiteral("application/octet-stream"));
}

// The icon fills a square as high as the image and the title gets the rest: at 120 by 32 the icon
// takes 32 by 32 and the title 88 units from x = 32. The size must therefore be wider than high
// for a title to show.
QImage BaseFileSystemBrowserCell::createDragImageRepresentationWithIcon(const QImage &icon,
                                                                        const QString &title,
                                                                        const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int h = size.height();
    painter.drawImage(QRect(0, 0, h, h), icon);
    QFont titleFont = QApplication::font();
    titleFont.setPixelSize(12);
    painter.setFont(titleFont);
    const QRectF titleRect(h, 0, size.width() - h, h);
    const QString shown =
        QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, titleRect.width());
    painter.setPen(QApplication::palette().color(QPalette::Text));
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    return image;
}

QImage BaseFileSystemBrowserCell::createDragImageRepresentationForFileURL(const QUrl &url,
                                                                          const QSize &size)
{
    const QString path = url.path();
    const QIcon icon = path.isEmpty() ? genericDocumentIcon()
                                      : platform::FileIcons::iconForFile(url.toLocalFile());
    const int h = size.height();
    // A folder URL may end in a slash, for which fileName() is empty; with the slash stripped,
    // "/a/b/" yields "b".
    return createDragImageRepresentationWithIcon(
        icon.pixmap(h, h).toImage(), url.adjusted(QUrl::StripTrailingSlash).fileName(), size);
}

QImage BaseFileSystemBrowserCell::createDragImageRepresentationForFileType(const QString &mimeType,
                                                                           const QSize &size)
{
    const QIcon icon =
        mimeType.isEmpty() ? genericDocumentIcon() : platform::FileIcons::iconForMimeType(mimeType);
    const int h = size.height();
    return createDragImageRepresentationWithIcon(icon.pixmap(h, h).toImage(), QString(), size);
}

// ---- LHFileSystemBrowserCell ----

void LHFileSystemBrowserCell::setObjectValue(const LHFileURLImageBrowserItemPtr &item)
{
    if (!item) {
        setObjectValue(QString());
        return;
    }
    // The previous item is unbound before it is replaced, so a reused cell stops following it.
    // Setting the same item again simply binds it afresh.
    if (itemValue()) {
        unbindItemValueCopyProgressBinding(itemValue());
        setItemValue(nullptr);
    }
    setItemValue(item);
    if (item->isFileURLCurrentlyBeingCopied()) {
        // Taken now because notices arrive only on a change; without it the bar would show the
        // previous value until the next one.
        m_currentCopyProgress = item->currentCopyOperationProgressValue();
        setEnabled(false);
        m_wantsProgressBar = true;
        doBindCurrentItemValueCopyProgressValue(item);
    } else {
        // Undoes the copying state a reused cell may carry from an earlier item.
        setEnabled(true);
        m_wantsProgressBar = false;
    }
    setPlatformStringValue(item->fileTitle());
}

void LHFileSystemBrowserCell::setObjectValue(const QString &string)
{
    setItemValue(nullptr);
    setTagImage(QImage());
    setPlatformStringValue(string);
}

void LHFileSystemBrowserCell::copyFileProgressValueDidChange(double progress)
{
    m_currentCopyProgress = progress;
    // Without a view the value is still kept and shows at the next draw.
    if (QWidget *view = controlView())
        view->update();
}

QLineEdit *LHFileSystemBrowserCell::setUpFieldEditorAttributes(QLineEdit *editor)
{
    if (hasFont()) {
        editor->setFont(font());
    } else {
        // Without a font of its own the cell uses the application font at 13 pixels here, not the
        // view's font that font() would return.
        QFont systemFont = QApplication::font();
        systemFont.setPixelSize(13);
        editor->setFont(systemFont);
    }
    // Posted after the font is set, so that step can't overwrite what an observer changes.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHFileSystemBrowserCellSetUpFieldEditorAttributesNotification), this);
    return editor;
}

// Selects the name without its extension, so typing keeps the extension: for "photo.jpg" with
// extension "jpg" the result is {0, 5}. With an empty extension the suffix is a lone dot, so
// "README" doesn't match and the caller's range is returned.
std::pair<int, int> LHFileSystemBrowserCell::selectionForRename(int start, int length) const
{
    const QString title = stringValue();
    if (title.isEmpty())
        return {start, length};
    const QString suffix = QLatin1Char('.') + validPathExtension(title);
    if (title.endsWith(suffix))
        return {0, int(title.size() - suffix.size())};
    return {start, length};
}

void LHFileSystemBrowserCell::selectWithEditor(QLineEdit *editor, int start, int length) const
{
    if (!stringValue().isEmpty())
        editor->setText(stringValue());
    const auto [from, count] = selectionForRename(start, length);
    // Must follow setText, which drops any selection.
    editor->setSelection(from, count);
}

QSizeF LHFileSystemBrowserCell::tagImageDrawSize(const QSizeF &imageSize, qreal targetHeight)
{
    // Guards the divisions below; an image without height takes no width.
    if (imageSize.height() <= 0)
        return {0, targetHeight};
    qreal factor = 1;
    if (imageSize.height() < targetHeight)
        factor = IconSize / imageSize.height();
    else if (imageSize.height() > targetHeight)
        factor = targetHeight / imageSize.height();
    return {imageSize.width() * factor, targetHeight};
}

LHFileSystemBrowserCell::Layout LHFileSystemBrowserCell::layoutForFrame(const QRectF &frame) const
{
    Layout layout;
    layout.icon = imageRectForBounds(frame);
    qreal tagWidth = 0;
    const bool showsTags = !tagImage().isNull() && !m_wantsProgressBar;
    if (showsTags && !image().isNull()) {
        // QImage sizes are in device pixels, so a 28 by 28 tag image with ratio 2 is laid out as
        // 14 by 14.
        const QSizeF size = tagImageDrawSize(
            QSizeF(tagImage().size()) / tagImage().devicePixelRatio(), layout.icon.height() - 2);
        layout.tag = QRectF(layout.icon.right() + IconTagGap, layout.icon.y() + 0.5, size.width(),
                            size.height());
        tagWidth = size.width();
    }
    QRectF text(frame.x() + TitleInset, frame.y() + 1, frame.width() - TitleInset,
                frame.height() - 1);
    if (showsTags)
        text.adjust(tagWidth + TagTitleGap, 0, 0, 0);
    if (m_wantsProgressBar) {
        // Placed from the right edge of the text before the text is narrowed; in the other order
        // the bar would move left by its own width. A right edge at 200 starts the bar at 142.
        layout.progress =
            QRectF(text.right() - 58, text.y() + 6, ProgressBarWidth, ProgressBarHeight);
        text.setWidth(text.width() - ProgressBarWidth);
    }
    // Truncated, so 10.5 points counts as 10. A font sized in pixels reports -1 and gets no shift.
    const int pointSize = int(font().pointSizeF());
    if (pointSize == 10 || pointSize == 11)
        text.adjust(0, 1, 0, 0);
    layout.text = text;
    return layout;
}

void LHFileSystemBrowserCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame) const
{
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The tint goes first so that icon, tags and title are painted over it. LabelTintOpacity
    // replaces whatever alpha the label colour has.
    if (labelBackgroundColor().isValid()) {
        QRectF tint = frame;
        const int pointSize = int(font().pointSizeF());
        if (pointSize == 10 || pointSize == 11)
            tint.adjust(0, 3, 0, 0);
        QColor color = labelBackgroundColor();
        color.setAlphaF(LabelTintOpacity);
        painter->fillRect(tint, color);
    }
    const Layout layout = layoutForFrame(frame);
    if (!image().isNull()) {
        painter->setOpacity(alphaValueForIconImage());
        painter->drawImage(layout.icon, image());
        // The icon's alpha must not carry over to the tag image, bar and title.
        painter->setOpacity(1.0);
        if (!layout.tag.isEmpty())
            painter->drawImage(layout.tag, tagImage());
    }
    if (!layout.progress.isEmpty())
        BrowserCellProgressBarBezierPath::progressBarBezierPath().drawInRect(
            painter, layout.progress, m_currentCopyProgress);
    drawTitleInteriorWithFrame(painter, layout.text);
    painter->restore();
}

// ---- BrowserCellProgressBarBezierPath ----

QColor BrowserCellProgressBarBezierPath::trackStrokeColor()
{
    return QColor::fromRgbF(0.398f, 0.467f, 0.491f, 1.0f);
}

void BrowserCellProgressBarBezierPath::drawInRect(QPainter *painter, const QRectF &rect,
                                                  double progress) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(rect, 2, 2);
    painter->fillPath(track, QColor(Qt::gray));
    painter->setPen(QPen(trackStrokeColor(), 1));
    painter->drawPath(track);
    QPainterPath fill;
    // The filled share is the magnitude of the progress, capped at the full width: in a bar 40
    // wide, 0.25 fills 10 and 1.7 fills 40. It is painted last, over the track and its outline.
    fill.addRoundedRect(
        QRectF(rect.topLeft(),
               QSizeF(rect.width() * std::min(1.0, std::abs(progress)), rect.height())),
        3, 3);
    painter->fillPath(fill, Qt::white);
    painter->restore();
}
