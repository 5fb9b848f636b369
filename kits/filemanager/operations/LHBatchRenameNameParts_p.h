// A name taken apart for the rename modes: its path extension and the name without it.
#pragma once

#include "filemanager/model/StringExtras.h"

#include <QComboBox>
#include <QString>

struct LHBatchRenameNameParts
{
    QString base;
    QString extension;
};

inline LHBatchRenameNameParts lhbr_splitName(const QString &name)
{
    const QString extension = lhfmk_pathExtension(name);
    if (extension.isEmpty())
        return {name, extension};
    QString trimmed = name;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return {trimmed.left(trimmed.size() - extension.size() - 1), extension};
}

// Selects the pop-up item whose tag (item data) is `tag`.
inline void lhbr_selectTag(QComboBox *popUp, qint64 tag)
{
    const int index = popUp->findData(QVariant::fromValue(tag));
    if (index >= 0)
        popUp->setCurrentIndex(index);
}
