/*
 * Writes a size as text and reads one back by picking out its numbers, so braces and spacing do
 * not matter.
 */
#include "shell/SizeStrings.h"

#include <QRegularExpression>

QString stringFromSize(QSizeF size)
{
    // Seventeen significant digits bring a finite double back unchanged.
    return QStringLiteral("{%1, %2}").arg(size.width(), 0, 'g', 17).arg(size.height(), 0, 'g', 17);
}

QSizeF sizeFromString(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    qreal values[2] = {0, 0};
    int found = 0;
    auto it = number.globalMatch(text);
    while (found < 2 && it.hasNext())
        values[found++] = it.next().captured().toDouble();
    return QSizeF(values[0], values[1]);
}
