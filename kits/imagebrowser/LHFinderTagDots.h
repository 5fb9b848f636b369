// The coloured dots that stand for a file's tags in front of its title. Freedesktop tags carry
// no colour: a tag named after a colour gets that colour, any other tag a neutral grey.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QPainter;

namespace lhibvk {

LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QColor tagDotColorForTagName(const QString &name);
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT qreal tagDotDiameter(const QFont &font);
// Width the dots take in front of the title, their gap to the text included; 0 without tags.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT qreal tagDotsPrefixWidth(const QStringList &tagNames,
                                                                const QFont &font);
// Draws the dots from `left`, vertically centred on a line of `lineHeight` starting at `top`.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT void drawTagDots(QPainter *painter, qreal left, qreal top,
                                                        qreal lineHeight,
                                                        const QStringList &tagNames,
                                                        const QFont &font);

} // namespace lhibvk
