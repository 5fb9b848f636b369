// What the font browser shows in its columns: a family (with children) or a typeface (a leaf).
// The browser knows items only through this base; its delegate tells what they are.
#pragma once

#include "lhfontpickerkit_export.h"

#include <QString>

#include <memory>

class LHFONTPICKERKIT_EXPORT LHFontBrowserItem
{
public:
    virtual ~LHFontBrowserItem();

    virtual bool isEqual(const LHFontBrowserItem *other) const = 0;
    virtual size_t hash() const = 0;
    virtual QString description() const = 0;
};

using LHFontBrowserItemPtr = std::shared_ptr<LHFontBrowserItem>;
