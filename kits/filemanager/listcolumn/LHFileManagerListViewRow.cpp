#include "LHFileManagerListViewRow.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QMutexLocker>
#include <QPalette>

#include <cmath>

namespace {

// A text field's label keeps two points each side of its text.
constexpr qreal LabelHorizontalMargin = 2.0;
constexpr qreal IconSide = 16.0;
constexpr qreal IconTitleSpacing = 4.0;
constexpr qreal TagDotSide = 8.0;

} // namespace

LHFileManagerListViewTableRowViewSubview::~LHFileManagerListViewTableRowViewSubview() = default;

void LHListCellLabel::sizeToFit()
{
    const QFontMetricsF metrics(font);
    frame.setSize(QSizeF(std::ceil(metrics.horizontalAdvance(text) + 2 * LabelHorizontalMargin),
                         std::ceil(metrics.height())));
}

// The base cell

LHFileManagerListViewRow::LHFileManagerListViewRow()
{
    m_titleLabel.textColor = textColorForNormalState();
}

LHFileManagerListViewRow::~LHFileManagerListViewRow() = default;

void LHFileManagerListViewRow::setSize(const QSizeF &size)
{
    if (size == m_size)
        return;
    m_size = size;
    doRelayout();
}

void LHFileManagerListViewRow::setRepresentedItem(const LHFileURLImageBrowserItemPtr &item)
{
    m_representedItem = item;
}

void LHFileManagerListViewRow::setFinderTagNames(const QStringList &names)
{
    if (names == m_finderTagNames)
        return;
    m_finderTagNames = names;
    doRelayout();
}

void LHFileManagerListViewRow::setFont(const QFont &font)
{
    if (font == m_titleLabel.font)
        return;
    m_titleLabel.font = font;
    doRelayout();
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
        if (selected && m_titleLabel.textColor != textColorForSelectedState())
            m_titleLabel.textColor = textColorForSelectedState();
        return;
    }
    m_rowSelected = selected;
    recolorTitle();
}

void LHFileManagerListViewRow::recolorTitle()
{
    m_titleLabel.textColor =
        m_rowSelected ? textColorForSelectedState() : textColorForNormalState();
}

QColor LHFileManagerListViewRow::textColorForNormalState() const
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
}

QColor LHFileManagerListViewRow::textColorForSelectedState() const
{
    return m_emphasized ? QColor(Qt::white) : QColor(Qt::black);
}

void LHFileManagerListViewRow::prepareForReuse()
{
    {
        QMutexLocker locker(&m_lock);
        m_rowSelected = false;
    }
    m_titleLabel.textColor = textColorForNormalState();
    m_imageAlpha = 1.0;
    m_titleLabel.alpha = 1.0;
    m_titleLabel.editable = false;
    m_titleLabel.toolTip.clear();
    m_finderTagNames.clear();
    m_representedItem.reset();
    m_image = QIcon();
}

void LHFileManagerListViewRow::doRelayout()
{
    // Icon on the left, the title beside it, the tag dots after the title.
    const qreal height = m_size.height();
    m_imageFrame = QRectF(0, std::floor((height - IconSide) / 2), IconSide, IconSide);
    m_titleLabel.sizeToFit();
    const qreal tagsWidth =
        m_finderTagNames.isEmpty() ? 0 : TagDotSide * (1 + 0.5 * (m_finderTagNames.size() - 1));
    const qreal titleX = IconSide + IconTitleSpacing;
    const qreal room = std::max<qreal>(0, m_size.width() - titleX - tagsWidth - 2);
    m_titleLabel.frame =
        QRectF(titleX, std::floor((height - m_titleLabel.frame.height()) / 2),
               std::min(room, m_titleLabel.frame.width()), m_titleLabel.frame.height());
    m_tagsFrame = tagsWidth > 0
        ? QRectF(m_titleLabel.frame.right() + 2, std::floor((height - TagDotSide) / 2), tagsWidth,
                 TagDotSide)
        : QRectF();
}

// Info rows

LHFileManagerListViewInfoRow::LHFileManagerListViewInfoRow()
{
    // The base constructor could only give the base colour.
    titleLabel().textColor = textColorForNormalState();
}

QColor LHFileManagerListViewInfoRow::textColorForNormalState() const
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::PlaceholderText);
}

void LHFileManagerListViewInfoRow::prepareForReuse()
{
    LHFileManagerListViewRow::prepareForReuse();
    titleLabel().textColor = textColorForNormalState();
}

void LHFileManagerListViewInfoRow::doRelayout()
{
    titleLabel().frame = QRectF(QPointF(0, 0), size());
}

// Dates

LHFileManagerListViewDisplayDateInfoRow::LHFileManagerListViewDisplayDateInfoRow()
{
    doSetUpOnInit();
}

void LHFileManagerListViewDisplayDateInfoRow::doSetUpOnInit()
{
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
    locker.unlock();
    doRelayout();
}

void LHFileManagerListViewDisplayDateInfoRow::prepareForReuse()
{
    LHFileManagerListViewInfoRow::prepareForReuse();
    setDisplayDate(nullptr);
}

void LHFileManagerListViewDisplayDateInfoRow::centreLabel()
{
    QRectF &frame = titleLabel().frame;
    frame = QRectF(std::ceil(size().width() * 0.5 - frame.width() * 0.5), std::ceil(frame.y()),
                   std::ceil(frame.width()), std::ceil(frame.height()));
}

void LHFileManagerListViewDisplayDateInfoRow::doRelayout()
{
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
    m_dateFormatter.setDateStyle(dateStyle);
    m_dateFormatter.setTimeStyle(timeStyle);
    titleLabel().text = formattedDate();
    titleLabel().sizeToFit();
    centreLabel();
}

void LHFileManagerListViewDisplayDateInfoRow::shortenFormatterAndUpdateLabels()
{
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
    QMutexLocker locker(&m_lock);
    titleLabel().text = LHFMAK_LocalizedString(QStringLiteral("--"));
    m_fileSizeInBytes.reset();
}
