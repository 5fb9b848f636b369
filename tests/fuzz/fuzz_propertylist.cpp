// Reads arbitrary bytes as a property list. Nothing may crash; whatever reads must write again in
// both forms, read back from either, and come back unchanged from the binary form.
#include "platform/archives/PropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace platform;

namespace {

// QVariant's own comparison finds NaN unequal to itself.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!same(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Error error;
    const QVariant value = PropertyList::fromData(bytes, &error);
    if (!value.isValid()) {
        if (error.isNull())
            std::abort();
        return 0;
    }
    const QByteArray binary = PropertyList::toData(value, PropertyList::Format::Binary);
    const QByteArray xml = PropertyList::toData(value, PropertyList::Format::Xml);
    if (binary.isEmpty() || xml.isEmpty())
        std::abort();
    if (!same(PropertyList::fromData(binary), value))
        std::abort();
    if (!PropertyList::fromData(xml).isValid())
        std::abort();
    return 0;
}
