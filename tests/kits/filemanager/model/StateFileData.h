// The bytes of a folder's state file written by hand, so that tests can give the reader exactly
// the fields (and the damage) they need.
#pragma once

#include "platform/archives/PropertyList.h"

#include <QByteArray>
#include <QVariantMap>

// A state file's data holding exactly `fields` as the record.
inline QByteArray stateData(const QVariantMap &fields)
{
    QVariantMap record = fields;
    record.insert(QStringLiteral("$class"), QStringLiteral("LHDirectoryStateRestore"));
    return platform::PropertyList::toData(
        QVariantMap {{QStringLiteral("$archiver"), QStringLiteral("QuillboxKeyedArchive")},
                     {QStringLiteral("$version"), qint64(1)},
                     {QStringLiteral("$top"),
                      QVariantMap {{QStringLiteral("FilePathsOrderRestoreHintKey"), record}}}},
        platform::PropertyList::Format::Binary);
}
