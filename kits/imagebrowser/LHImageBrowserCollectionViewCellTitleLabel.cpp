#include "LHImageBrowserCollectionViewCellTitleLabel.h"

#include "LHIBVKColors.h"

#include <QFontDatabase>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

namespace {

// Room the label keeps around its text, so that the rounded background hugs the name.
constexpr qreal LabelTextMargin = 10.0;

} // namespace

LHImageBrowserCollectionViewCellTitleLabel::LHImageBrowserCollectionViewCellTitleLabel()
    : m_font(defaultFont())
    , m_textRenderer(std::make_unique<LHMultilineMiddleTruncateRenderer>())
{
    doBuildAttributedString();
}

QFont LHImageBrowserCollectionViewCellTitleLabel::defaultFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    return font;
}

QString LHImageBrowserCollectionViewCellTitleLabel::text() const
{
    QMutexLocker locker(&m_textMutex);
    return m_text;
}

void LHImageBrowserCollectionViewCellTitleLabel::setText(const QString &text)
{
    {
        QMutexLocker locker(&m_textMutex);
        if (m_text == text)
            return;
        m_text = text;
    }
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setSelectedState(bool selected)
{
    if (m_selectedState == selected)
        return;
    m_selectedState = selected;
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setFinderTagNames(const QStringList &tagNames)
{
    if (m_finderTagNames == tagNames)
        return;
    m_finderTagNames = tagNames;
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setLabelCornerRadius(qreal radius)
{
    if (m_labelCornerRadius == radius)
        return;
    m_labelCornerRadius = radius;
    setNeedsDisplay();
}

bool LHImageBrowserCollectionViewCellTitleLabel::isEffectivelyInDarkMode() const
{
    return lhibvk_isDarkAppearance(m_appearance);
}

QColor LHImageBrowserCollectionViewCellTitleLabel::backgroundColor() const
{
    if (m_selectedState)
        return lhibvk::alternateSelectedControlColor();
    if (isEffectivelyInDarkMode())
        return lhibvk::darkControlBackgroundColor();
    return QColor(Qt::white);
}

QColor LHImageBrowserCollectionViewCellTitleLabel::textColor() const
{
    if (m_selectedState)
        return QColor(Qt::white);
    if (isEffectivelyInDarkMode())
        return lhibvk::darkLabelColor();
    return QColor(Qt::black);
}

qreal LHImageBrowserCollectionViewCellTitleLabel::heightOfSingleLine() const
{
    return m_textRenderer->singleLineHeightForFont(m_font);
}

void LHImageBrowserCollectionViewCellTitleLabel::doBuildAttributedString()
{
    LHAttributedTitle title;
    title.text = text();
    title.font = m_font;
    title.foregroundColor = textColor();
    title.tagNames = m_finderTagNames;
    m_textRenderer->replaceAttributedText(title);
    setNeedsDisplay();
}

QSizeF LHImageBrowserCollectionViewCellTitleLabel::sizeThatFits(const QSizeF &size)
{
    const qreal innerWidth =
        size.width() - LabelTextMargin > 0 ? size.width() - LabelTextMargin : size.width();
    const QSizeF fitting = m_textRenderer->sizeThatFits(QSizeF(innerWidth, size.height()));
    return QSizeF(fitting.width() + LabelTextMargin, fitting.height());
}

void LHImageBrowserCollectionViewCellTitleLabel::draw(QPainter *painter)
{
    if (m_hidden || m_frame.isEmpty())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * m_alphaValue);
    const QRectF bounds = m_frame;
    if (m_labelCornerRadius > 0) {
        QPainterPath path;
        path.addRoundedRect(bounds, m_labelCornerRadius, m_labelCornerRadius);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, backgroundColor());
    } else {
        painter->fillRect(bounds, backgroundColor());
    }
    painter->setRenderHint(QPainter::TextAntialiasing);
    m_textRenderer->drawInRect(painter, bounds, &m_toolTip);
    painter->restore();
}

void LHImageBrowserCollectionViewCellTitleLabel::setFrame(const QRectF &frame)
{
    if (m_frame == frame)
        return;
    m_frame = frame;
    setNeedsDisplay();
}

void LHImageBrowserCollectionViewCellTitleLabel::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void LHImageBrowserCollectionViewCellTitleLabel::setAlphaValue(qreal alpha)
{
    if (m_alphaValue == alpha)
        return;
    m_alphaValue = alpha;
    setNeedsDisplay();
}

void LHImageBrowserCollectionViewCellTitleLabel::setNeedsDisplay()
{
    if (m_needsDisplay)
        m_needsDisplay();
}
