// A control or menu item whose enabled state its action's target decides: it names the action
// it sends and carries a tag that tells similar items apart.
#pragma once

#include "lhplatform_export.h"

#include <QString>

namespace platform {

class LHPLATFORM_EXPORT ValidatedUserInterfaceItem
{
public:
    virtual ~ValidatedUserInterfaceItem();

    // The action's name, such as "newFolder:".
    virtual QString action() const = 0;
    virtual qint64 tag() const = 0;
};

} // namespace platform
