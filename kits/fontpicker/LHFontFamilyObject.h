// One font family of the picker's first column; its typefaces are read from the fonts the first
// time they are asked for, and kept.
#pragma once

#include "LHFontBrowserItem.h"
#include "LHFontNameObject.h"

#include <QList>

#include <optional>

class LHFONTPICKERKIT_EXPORT LHFontFamilyObject : public LHFontBrowserItem
{
public:
    explicit LHFontFamilyObject(const QString &familyName);

    QString familyName() const { return _familyName; }
    const QList<std::shared_ptr<LHFontNameObject>> &membersOfFamily() const;

    // Equal when both are families of the same name.
    bool isEqual(const LHFontBrowserItem *other) const override;
    size_t hash() const override;
    QString description() const override;

private:
    const QString _familyName;
    mutable std::optional<QList<std::shared_ptr<LHFontNameObject>>> _membersOfFamily;
};
