// What a folder view or pane offers so that its host can switch it between the light and the
// dark appearance.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSupportsDarkModeUserInterfaceElement
{
public:
    virtual ~LHSupportsDarkModeUserInterfaceElement() = default;

    virtual bool darkModeEnabled() const = 0;
    virtual void setDarkModeEnabled(bool enabled) = 0;
};
