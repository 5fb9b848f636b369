/*
 * Draws a cell's title by handing text, font, colour and tag names to a renderer and painting a
 * background behind the result. Setters that affect the text store the new value and call
 * doBuildAttributedString, which replaces the renderer's title and asks for a redraw; the setters
 * for frame, corner radius, alpha and hidden state ask for the redraw alone. draw later reads the
 * stored state. The mutex covers _text and nothing else, so the other fields rely on being used
 * from one thread.
 */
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
    : _font(defaultFont())
    , _textRenderer(std::make_unique<LHMultilineMiddleTruncateRenderer>())
{
    // Needs the renderer created in the initialiser list. No redraw handler is set yet, so the
    // redraw request at the end of the build has no effect here.
    doBuildAttributedString();
}

QFont LHImageBrowserCollectionViewCellTitleLabel::defaultFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A size in pixels replaces the system font's own size and does not vary with the screen's
    // DPI.
    font.setPixelSize(13);
    return font;
}

QString LHImageBrowserCollectionViewCellTitleLabel::text() const
{
    QMutexLocker locker(&m_textMutex);
    return _text;
}

void LHImageBrowserCollectionViewCellTitleLabel::setText(const QString &text)
{
    {
        QMutexLocker locker(&m_textMutex);
        if (_text == text)
            return;
        _text = text;
    }
    // Runs after the block above has released the mutex: the build reads text(), which locks the
    // same non-recursive mutex and would otherwise deadlock.
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setFont(const QFont &font)
{
    if (_font == font)
        return;
    _font = font;
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setSelectedState(bool selected)
{
    if (_selectedState == selected)
        return;
    _selectedState = selected;
    // The text colour is stored in the renderer's title, so a redraw without a rebuild would keep
    // the old colour on the new background.
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setFinderTagNames(const QStringList &tagNames)
{
    if (_finderTagNames == tagNames)
        return;
    _finderTagNames = tagNames;
    doBuildAttributedString();
}

void LHImageBrowserCollectionViewCellTitleLabel::setLabelCornerRadius(qreal radius)
{
    if (_labelCornerRadius == radius)
        return;
    _labelCornerRadius = radius;
    setNeedsDisplay();
}

bool LHImageBrowserCollectionViewCellTitleLabel::isEffectivelyInDarkMode() const
{
    return lhibvk_isDarkAppearance(m_appearance);
}

// Selection wins over the dark appearance. draw asks for this colour at each drawing, while
// textColor() is captured at the last build, so after an appearance change the text needs a
// rebuild to match.
QColor LHImageBrowserCollectionViewCellTitleLabel::backgroundColor() const
{
    if (_selectedState)
        return lhibvk::alternateSelectedControlColor();
    if (isEffectivelyInDarkMode())
        return lhibvk::darkControlBackgroundColor();
    return QColor(Qt::white);
}

QColor LHImageBrowserCollectionViewCellTitleLabel::textColor() const
{
    if (_selectedState)
        return QColor(Qt::white);
    if (isEffectivelyInDarkMode())
        return lhibvk::darkLabelColor();
    return QColor(Qt::black);
}

qreal LHImageBrowserCollectionViewCellTitleLabel::heightOfSingleLine() const
{
    return _textRenderer->singleLineHeightForFont(_font);
}

void LHImageBrowserCollectionViewCellTitleLabel::doBuildAttributedString()
{
    LHAttributedTitle title;
    title.text = text();
    title.font = _font;
    title.foregroundColor = textColor();
    title.tagNames = _finderTagNames;
    _textRenderer->replaceAttributedText(title);
    setNeedsDisplay();
}

QSizeF LHImageBrowserCollectionViewCellTitleLabel::sizeThatFits(const QSizeF &size)
{
    // The margin is a total for both sides. With 100 offered, the renderer gets 90; if its text
    // takes 60, the label answers 70. An offer of 10 or less is passed on whole, so the renderer
    // never gets a zero or negative width in place of a small positive one.
    const qreal innerWidth =
        size.width() - LabelTextMargin > 0 ? size.width() - LabelTextMargin : size.width();
    const QSizeF fitting = _textRenderer->sizeThatFits(QSizeF(innerWidth, size.height()));
    return QSizeF(fitting.width() + LabelTextMargin, fitting.height());
}

void LHImageBrowserCollectionViewCellTitleLabel::draw(QPainter *painter)
{
    // Leaving here skips the renderer, so the tooltip keeps the value of the last real drawing.
    if (m_hidden || m_frame.isEmpty())
        return;
    painter->save();
    // Multiplied with the painter's opacity, so a cell that is itself faded fades its label too:
    // 0.5 on the painter and 0.5 here give 0.25.
    painter->setOpacity(painter->opacity() * m_alphaValue);
    const QRectF bounds = m_frame;
    if (_labelCornerRadius > 0) {
        QPainterPath path;
        path.addRoundedRect(bounds, _labelCornerRadius, _labelCornerRadius);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, backgroundColor());
    } else {
        painter->fillRect(bounds, backgroundColor());
    }
    painter->setRenderHint(QPainter::TextAntialiasing);
    _textRenderer->drawInRect(painter, bounds, &m_toolTip);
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
