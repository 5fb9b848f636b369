// Implemented by an action target that decides whether the items sending it an action are
// enabled. A target that does not implement it leaves every such item enabled.
#pragma once

#include "lhplatform_export.h"

namespace platform {

class ValidatedUserInterfaceItem;

class LHPLATFORM_EXPORT UserInterfaceValidations
{
public:
    virtual ~UserInterfaceValidations();

    virtual bool validateUserInterfaceItem(const ValidatedUserInterfaceItem &item) = 0;
};

} // namespace platform
