// One fuzz input for a bounded image reader: arbitrary bytes read at a thumbnail size taken from
// the last byte. Nothing may crash, leak or read outside its buffers; what decodes fits the size
// asked for.
#pragma once

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdlib>

template<typename Reader>
int fuzzImageReader(const uint8_t *data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const int edge = size > 0 ? 1 + data[size - 1] * 4 : 64;
    const QImage image = Reader::read(&buffer, edge);
    if (!image.isNull() && (image.width() > edge || image.height() > edge))
        std::abort();
    return 0;
}
