// Checks of property-list data made before libplist parses it: libplist aborts, recurses without
// bound or reads leniently on some input, so such input is refused here with a reason instead.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

inline constexpr uchar BinaryDateMarker = 0x33;

inline quint64 readBigEndian(const uchar *p, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Whether `data` (a binary property list, "bplist00…") may be handed to libplist; else `why`.
bool checkBinaryInput(const QByteArray &data, QString *why);
// The same for the XML form.
bool checkXmlInput(const QByteArray &data, QString *why);

} // namespace platform
