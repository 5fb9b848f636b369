/*
 * Keeps the state and layout of the file list's cells: the Name cell with icon, title, tag dots
 * and copy progress, and info cells that show a single label such as a date or a size. Setters
 * ignore an unchanged value, and those that affect geometry store the new one and lay the cell out
 * again. The Name cell observes the item it represents and turns progress notices into title, bar
 * and icon state on the main thread. One lock guards the represented item, the selection and the
 * shown values, so code that holds it must not call a getter that takes it again. A cell has to go
 * through prepareForReuse before it shows another item, which also ends the old observation.
 */
#include "LHFileManagerListViewRow.h"

#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/model/LHFMAKLocalizedString.h"

#include "imagebrowser/LHImageBrowserItem.h"

#include "platform/runtime/MainQueue.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QMutexLocker>
#include <QPalette>

#include <cmath>

namespace {

// A text field's label keeps two points each side of its text.
constexpr qreal LabelHorizontalMargin = 2.0;
// The Name cell: icon at the left inset, as tall as the row, the title 2 points after it, the tag
// dots and the title's end each 6 points before what follows them.
constexpr qreal IconLeft = 4.0;
constexpr qreal IconTitleSpacing = 2.0;
constexpr qreal TitleTop = 2.0;
constexpr qreal TrailingSpacing = 6.0;

} // namespace

LHFileManagerListViewTableRowViewSubview::~LHFileManagerListViewTableRowViewSubview() = default;

// Changes only the size and leaves the position alone. Rounding up keeps the last glyph from being
// cut: text 40.3 points wide gives 44.3 with both margins, and so 45.
void LHListCellLabel::sizeToFit()
{
    const QFontMetricsF metrics(font);
    frame.setSize(QSizeF(std::ceil(metrics.horizontalAdvance(text) + 2 * LabelHorizontalMargin),
                         std::ceil(metrics.height())));
}

// The base cell

LHFileManagerListViewRow::LHFileManagerListViewRow()
    : m_palette(QGuiApplication::palette())
{
    m_titleLabel.textColor = textColorForNormalState();
}

LHFileManagerListViewRow::~LHFileManagerListViewRow()
{
    // The observers capture this cell, so they have to be removed before it goes away.
    unbindAll();
}

void LHFileManagerListViewRow::setSize(const QSizeF &size)
{
    if (size == m_size)
        return;
    m_size = size;
    doRelayout();
}

void LHFileManagerListViewRow::setRepresentedItem(const LHFileURLImageBrowserItemPtr &item)
{
    // The lock is held across the whole switch, and the old item is unbound before the new one is
    // bound, so the cell follows only the item it shows. A null item just ends the old binding.
    QMutexLocker locker(&m_lock);
    if (item == m_representedItem)
        return;
    if (m_representedItem)
        unbindItemValueCopyProgressBinding(m_representedItem);
    m_representedItem = item;
    if (item)
        doBindCurrentItemValueCopyProgressValue(item);
}

void LHFileManagerListViewRow::setFinderTagNames(const QStringList &names)
{
    if (names == m_finderTagNames)
        return;
    m_finderTagNames = names;
    // The image is built once for each change of names. With no names it becomes a null image,
    // which doRelayout takes to mean that no room is needed for tags.
    m_tagsImage = names.isEmpty() ? QImage() : imageFromFinderTagNames(names);
    doRelayout();
}

void LHFileManagerListViewRow::setFont(const QFont &font)
{
    if (font == m_titleLabel.font)
        return;
    m_titleLabel.font = font;
    doRelayout();
}

// Copy progress

void LHFileManagerListViewRow::doBindCurrentItemValueCopyProgressValue(
    const LHFileURLImageBrowserItemPtr &item)
{
    if (!item)
        return;
    // An item that is already bound is left alone, because a second observer would handle each
    // notice twice.
    for (const auto &bound : std::as_const(m_boundCopyProgressObjects)) {
        if (bound.first == item)
            return;
    }
    // The raw pointer serves only as an identity, for the observer's filter and for the comparison
    // in copyProgressNotice. It is not dereferenced, so a late notice may carry it safely past the
    // item's life.
    const LHFileURLImageBrowserItem *observed = item.get();
    // A step already waiting on the main queue is not stopped by removing the observer. It checks
    // this weak pointer first, which has expired once the cell is destroyed.
    const std::weak_ptr<bool> alive = m_alive;
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHImageBrowserItemCopyOperationProgressValueDidChangeNotification),
        observed, [this, alive, observed](const platform::Notification &) {
            // Notices can come from the thread doing the copy, while the cell's state changes on
            // the main thread. On the main thread they are applied at once, otherwise they are
            // posted there.
            if (platform::isMainThread()) {
                copyProgressNotice(observed);
                return;
            }
            platform::mainQueue().async([this, alive, observed] {
                if (alive.lock())
                    copyProgressNotice(observed);
            });
        });
    m_boundCopyProgressObjects.append({item, token});
}

void LHFileManagerListViewRow::unbindItemValueCopyProgressBinding(
    const LHFileURLImageBrowserItemPtr &item)
{
    if (!item)
        return;
    for (qsizetype i = 0; i < m_boundCopyProgressObjects.size(); ++i) {
        if (m_boundCopyProgressObjects[i].first == item) {
            platform::NotificationCenter::defaultCenter().removeObserver(
                m_boundCopyProgressObjects[i].second);
            m_boundCopyProgressObjects.removeAt(i);
            return;
        }
    }
}

void LHFileManagerListViewRow::unbindAll()
{
    for (const auto &bound : std::as_const(m_boundCopyProgressObjects))
        platform::NotificationCenter::defaultCenter().removeObserver(bound.second);
    m_boundCopyProgressObjects.clear();
}

void LHFileManagerListViewRow::copyProgressNotice(const LHFileURLImageBrowserItem *item)
{
    // The lock is held only to copy the pointer. It is free again before the progress is applied,
    // because that step calls out to the display callback.
    LHFileURLImageBrowserItemPtr current;
    {
        QMutexLocker locker(&m_lock);
        current = m_representedItem;
    }
    // A late notice of an item the cell no longer shows changes nothing.
    if (!current || current.get() != item)
        return;
    // The value is read from the item now and not from the notice, so a delayed notice still shows
    // the latest progress.
    copyFileProgressValueDidChange(current->currentCopyOperationProgressValue());
}

void LHFileManagerListViewRow::copyFileProgressValueDidChange(double value)
{
    // Below 1.0 the copy is running: at 0.4 the title is dimmed, the icon hidden and the bar
    // stands at 0.4. At 1.0 or more the title and icon come back and the bar goes.
    if (value < 1.0) {
        m_titleLabel.alpha = CopyingTitleAlpha;
        m_progressHidden = false;
        m_progressAnimating = true;
        m_progressValue = value;
        m_imageHidden = true;
    } else {
        m_titleLabel.alpha = 1.0;
        m_progressHidden = true;
        m_progressAnimating = false;
        m_progressValue = value;
        m_imageHidden = false;
    }
    if (m_needsDisplay)
        m_needsDisplay();
}

bool LHFileManagerListViewRow::rowSelected() const
{
    QMutexLocker locker(&m_lock);
    return m_rowSelected;
}

void LHFileManagerListViewRow::setRowSelected(bool selected)
{
    QMutexLocker locker(&m_lock);
    if (selected == m_rowSelected) {
        // The colour for a selected row also depends on whether the row is emphasized, so it can
        // be out of date although the selection itself did not change.
        if (selected && m_titleLabel.textColor != textColorForSelectedState())
            m_titleLabel.textColor = textColorForSelectedState();
        return;
    }
    m_rowSelected = selected;
    recolorTitle();
}

// Callers hold the lock, so the member is read directly; rowSelected() would take the lock a
// second time.
void LHFileManagerListViewRow::recolorTitle()
{
    m_titleLabel.textColor =
        m_rowSelected ? textColorForSelectedState() : textColorForNormalState();
}

QColor LHFileManagerListViewRow::textColorForNormalState() const
{
    return m_palette.color(QPalette::Active, QPalette::Text);
}

QColor LHFileManagerListViewRow::textColorForSelectedState() const
{
    // A selected row that is not emphasized keeps the normal text colour. The highlighted colour
    // is meant for the emphasized background.
    return m_emphasized ? m_palette.color(QPalette::Active, QPalette::HighlightedText)
                        : textColorForNormalState();
}

void LHFileManagerListViewRow::setPalette(const QPalette &palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    QMutexLocker locker(&m_lock);
    recolorTitle();
}

void LHFileManagerListViewRow::prepareForReuse()
{
    {
        // The lock covers only this block, because setRepresentedItem further down takes it
        // itself.
        QMutexLocker locker(&m_lock);
        m_rowSelected = false;
    }
    m_titleLabel.textColor = textColorForNormalState();
    m_imageAlpha = 1.0;
    m_titleLabel.alpha = 1.0;
    m_titleLabel.editable = false;
    m_titleLabel.toolTip.clear();
    m_progressHidden = true;
    m_progressAnimating = false;
    m_progressValue = 0.0;
    m_imageHidden = false;
    // The names and the image are cleared directly, since the setter would lay out a cell that is
    // about to get new contents anyway.
    m_finderTagNames.clear();
    m_tagsImage = QImage();
    // Passing null also removes the progress observer, so a copy of the old item can no longer
    // change this cell.
    setRepresentedItem(nullptr);
    m_image = QIcon();
}

// The icon is a square as tall as the row. At height 20 and width 200 it spans x 4 to 24 and the
// title starts at 26. A tag image 30 pixels wide at ratio 2 takes 15 points and starts at 179.
void LHFileManagerListViewRow::doRelayout()
{
    const qreal height = m_size.height();
    const qreal width = m_size.width();
    m_imageFrame = QRectF(IconLeft, 0, height, height);
    // Only the height from this call is kept. The width is set again below from the room that the
    // tags leave.
    m_titleLabel.sizeToFit();
    m_titleLabel.frame.moveTopLeft(QPointF(IconLeft + height + IconTitleSpacing, TitleTop));
    m_progressFrame = QRectF(IconLeft, (height - ProgressBarHeight) / 2, height, ProgressBarHeight);
    if (!m_tagsImage.isNull()) {
        // Image sizes are in pixels and frames in points, so the width is divided by the image's
        // pixel ratio.
        const qreal tagsWidth = m_tagsImage.width() / m_tagsImage.devicePixelRatio();
        m_tagsFrame = QRectF(width - tagsWidth - TrailingSpacing, 0, tagsWidth, height);
        m_titleLabel.frame.setWidth(m_tagsFrame.x() - (IconLeft + height) - TrailingSpacing);
    } else {
        m_tagsFrame = QRectF();
        m_titleLabel.frame.setWidth(width - (IconLeft + height) - TrailingSpacing);
    }
}

// Info rows

LHFileManagerListViewInfoRow::LHFileManagerListViewInfoRow()
{
    // The base constructor could only give the base colour.
    titleLabel().textColor = textColorForNormalState();
}

QColor LHFileManagerListViewInfoRow::textColorForNormalState() const
{
    return palette().color(QPalette::Active, QPalette::PlaceholderText);
}

void LHFileManagerListViewInfoRow::prepareForReuse()
{
    LHFileManagerListViewRow::prepareForReuse();
    titleLabel().textColor = textColorForNormalState();
}

void LHFileManagerListViewInfoRow::doRelayout()
{
    // The label fills the whole cell. The date cell replaces this with a centred label.
    titleLabel().frame = QRectF(QPointF(0, 0), size());
}

// Dates

LHFileManagerListViewDisplayDateInfoRow::LHFileManagerListViewDisplayDateInfoRow()
{
    doSetUpOnInit();
}

void LHFileManagerListViewDisplayDateInfoRow::doSetUpOnInit()
{
    // The formatter starts with the longest styles, and doRelayout shortens them once a date is
    // set and the column proves too narrow.
    m_dateFormatter.setDateStyle(DateFormatter::FullStyle);
    m_dateFormatter.setTimeStyle(DateFormatter::ShortStyle);
    titleLabel().textColor = textColorForNormalState();
    // A new cell has no date yet.
    titleLabel().text = formattedDate();
    titleLabel().sizeToFit();
}

LHDisplayDate LHFileManagerListViewDisplayDateInfoRow::displayDate() const
{
    QMutexLocker locker(&m_lock);
    return m_displayDate;
}

// Reads the date without taking the lock, because setDisplayDate calls this while holding it.
QString LHFileManagerListViewDisplayDateInfoRow::formattedDate() const
{
    return m_displayDate ? m_dateFormatter.stringFromDate(*m_displayDate)
                         : LHFMAK_LocalizedString(QStringLiteral("N/A"));
}

void LHFileManagerListViewDisplayDateInfoRow::setDisplayDate(const LHDisplayDate &date)
{
    QMutexLocker locker(&m_lock);
    if (date == m_displayDate)
        return;
    m_displayDate = date;
    titleLabel().text = formattedDate();
    titleLabel().sizeToFit();
    // The lock must be released here, since doRelayout calls displayDate(), which takes it again.
    locker.unlock();
    doRelayout();
}

void LHFileManagerListViewDisplayDateInfoRow::prepareForReuse()
{
    LHFileManagerListViewInfoRow::prepareForReuse();
    // Goes through the setter, so a cell that had a date shows the placeholder again. The
    // formatter keeps its last styles, and later layouts adjust them from there.
    setDisplayDate(nullptr);
}

void LHFileManagerListViewDisplayDateInfoRow::centreLabel()
{
    QRectF &frame = titleLabel().frame;
    // In a cell 100 wide, a label 61 wide starts at 50 minus 30.5, rounded up to 20. A label 140
    // wide starts at -20, and that negative x is how doDateDisplayLabelsFit sees that it is too
    // wide.
    frame = QRectF(std::ceil(size().width() * 0.5 - frame.width() * 0.5), std::ceil(frame.y()),
                   std::ceil(frame.width()), std::ceil(frame.height()));
}

void LHFileManagerListViewDisplayDateInfoRow::doRelayout()
{
    // Centring comes first because the fit test reads the label's x. Without a date the
    // placeholder is only centred and the styles stay as they are.
    centreLabel();
    if (!displayDate())
        return;
    if (doDateDisplayLabelsFit())
        attemptToLengthenFormatterAndUpdateLabels();
    else
        shortenFormatterAndUpdateLabels();
}

bool LHFileManagerListViewDisplayDateInfoRow::doDateDisplayLabelsFit() const
{
    const QRectF &frame = titleLabel().frame;
    return frame.x() >= 0 && frame.x() + frame.width() <= size().width();
}

void LHFileManagerListViewDisplayDateInfoRow::formateDateInformationLabelsWithDateStyle(
    DateFormatter::Style dateStyle, DateFormatter::Style timeStyle)
{
    // Each step builds on the one before: the styles give the text, the text gives the size, and
    // the size gives the centred position that the fit test needs.
    m_dateFormatter.setDateStyle(dateStyle);
    m_dateFormatter.setTimeStyle(timeStyle);
    titleLabel().text = formattedDate();
    titleLabel().sizeToFit();
    centreLabel();
}

void LHFileManagerListViewDisplayDateInfoRow::shortenFormatterAndUpdateLabels()
{
    // Tries shorter styles until one fits. From full with time it goes to medium with time, medium
    // without, short with time, and short without. The last is accepted even if it does not fit,
    // so the loop ends after two passes at most.
    for (;;) {
        const DateFormatter::Style date = m_dateFormatter.dateStyle();
        if (date == DateFormatter::ShortStyle &&
            m_dateFormatter.timeStyle() == DateFormatter::NoStyle)
            return;
        const DateFormatter::Style target =
            (date == DateFormatter::FullStyle || date == DateFormatter::LongStyle)
            ? DateFormatter::MediumStyle
            : DateFormatter::ShortStyle;
        formateDateInformationLabelsWithDateStyle(target, DateFormatter::ShortStyle);
        if (doDateDisplayLabelsFit())
            return;
        formateDateInformationLabelsWithDateStyle(target, DateFormatter::NoStyle);
        if (doDateDisplayLabelsFit() || target == DateFormatter::ShortStyle)
            return;
    }
}

// Goes up by one step at most for each layout, so a column that suddenly becomes much wider may
// need more than one layout to reach the full style.
void LHFileManagerListViewDisplayDateInfoRow::attemptToLengthenFormatterAndUpdateLabels()
{
    const DateFormatter::Style date = m_dateFormatter.dateStyle();
    if (date == DateFormatter::FullStyle)
        return;
    const DateFormatter::Style time = m_dateFormatter.timeStyle();
    // Medium without the time first gets its time back, so that a column wide enough for it
    // does not stay without times.
    if (date == DateFormatter::MediumStyle && time == DateFormatter::NoStyle)
        formateDateInformationLabelsWithDateStyle(DateFormatter::MediumStyle,
                                                  DateFormatter::ShortStyle);
    else if (date == DateFormatter::MediumStyle)
        formateDateInformationLabelsWithDateStyle(DateFormatter::FullStyle,
                                                  DateFormatter::ShortStyle);
    else if (date == DateFormatter::ShortStyle)
        formateDateInformationLabelsWithDateStyle(DateFormatter::MediumStyle,
                                                  DateFormatter::ShortStyle);
    // The longer text did not fit, so the earlier styles return. They are known to fit, because
    // doRelayout calls this only after the fit test has passed.
    if (!doDateDisplayLabelsFit())
        formateDateInformationLabelsWithDateStyle(date, time);
}

// Sizes

LHFileManagerListViewFileSizeInfoRow::LHFileManagerListViewFileSizeInfoRow()
{
    setUpOnInit();
}

void LHFileManagerListViewFileSizeInfoRow::setUpOnInit()
{
    titleLabel().textColor = textColorForNormalState();
    titleLabel().text = LHFMAK_LocalizedString(QStringLiteral("--"));
}

QString LHFileManagerListViewFileSizeInfoRow::byteCountString(quint64 bytes)
{
    // Uses steps of 1000 and one decimal, so 1500000 bytes read as 1.5 MB in an English locale.
    return QLocale().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeSIFormat);
}

std::optional<quint64> LHFileManagerListViewFileSizeInfoRow::fileSizeInBytes() const
{
    QMutexLocker locker(&m_lock);
    return m_fileSizeInBytes;
}

void LHFileManagerListViewFileSizeInfoRow::setFileSizeInBytes(std::optional<quint64> size)
{
    QMutexLocker locker(&m_lock);
    if (size == m_fileSizeInBytes)
        return;
    m_fileSizeInBytes = size;
    // No size and a size of zero are different: zero is formatted like any other number, while a
    // missing size leaves the text empty and gets the dashes.
    QString text = size ? byteCountString(*size) : QString();
    if (text.isEmpty())
        text = LHFMAK_LocalizedString(QStringLiteral("--"));
    titleLabel().text = text;
    locker.unlock();
    doRelayout();
}

void LHFileManagerListViewFileSizeInfoRow::prepareForReuse()
{
    LHFileManagerListViewInfoRow::prepareForReuse();
    // Taken only after the base version has run, because that one takes the same lock itself.
    QMutexLocker locker(&m_lock);
    titleLabel().text = LHFMAK_LocalizedString(QStringLiteral("--"));
    m_fileSizeInBytes.reset();
}
