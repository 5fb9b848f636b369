// A size as text, "{600, 400}", the form the saved popover size is stored in.
#pragma once

#include <QSizeF>
#include <QString>

QString stringFromSize(QSizeF size);
// Reads the first two numbers of the text; what is missing or unreadable reads as 0.
QSizeF sizeFromString(const QString &text);
