/*
 * Maps tag names to colours and lays the dots out in a row before a title. Width and drawing
 * derive from the same font-based diameter and step, so the space reserved by tagDotsPrefixWidth()
 * matches what drawTagDots() paints only if both get the same tags and font.
 */
#include "LHFinderTagDots.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace lhibvk {

namespace {

// Later dots overlap the earlier ones, as a stack of tags reads.
constexpr qreal DotStepFraction = 0.6;
constexpr qreal GapToText = 3.0;

} // namespace

QColor tagDotColorForTagName(const QString &name)
{
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("red"), QColor(252, 79, 71)},
        {QStringLiteral("orange"), QColor(253, 156, 42)},
        {QStringLiteral("yellow"), QColor(253, 209, 46)},
        {QStringLiteral("green"), QColor(87, 201, 79)},
        {QStringLiteral("blue"), QColor(46, 142, 254)},
        {QStringLiteral("purple"), QColor(183, 100, 216)},
        {QStringLiteral("gray"), QColor(144, 144, 149)},
        {QStringLiteral("grey"), QColor(144, 144, 149)},
    };
    // Case and surrounding blanks do not matter: " Red " gives red.
    return colours.value(name.trimmed().toLower(), QColor(190, 190, 194));
}

qreal tagDotDiameter(const QFont &font)
{
    return std::round(QFontMetricsF(font).ascent() * 0.75);
}

qreal tagDotsPrefixWidth(const QStringList &tagNames, const QFont &font)
{
    if (tagNames.isEmpty())
        return 0;
    const qreal d = tagDotDiameter(font);
    // The first dot counts in full, each further one by its step. With an ascent of 12 the
    // diameter is 9 and the step 5, so three tags take 9 + 10 + 3 = 22.
    return d + (tagNames.size() - 1) * std::round(d * DotStepFraction) + GapToText;
}

void drawTagDots(QPainter *painter, qreal left, qreal top, qreal lineHeight,
                 const QStringList &tagNames, const QFont &font)
{
    if (tagNames.isEmpty())
        return;
    const qreal d = tagDotDiameter(font);
    const qreal step = std::round(d * DotStepFraction);
    const qreal y = top + std::floor((lineHeight - d) / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 1.0));
    for (qsizetype i = 0; i < tagNames.size(); ++i) {
        painter->setBrush(tagDotColorForTagName(tagNames.at(i)));
        // The half-pixel inset and the smaller size keep the outline, one unit wide, inside the
        // dot's diameter.
        painter->drawEllipse(QRectF(left + i * step + 0.5, y + 0.5, d - 1, d - 1));
    }
    painter->restore();
}

} // namespace lhibvk
