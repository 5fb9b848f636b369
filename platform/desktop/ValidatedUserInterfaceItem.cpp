/*
 * Defines the item interface's virtual destructor out of line, in one place.
 */
#include "ValidatedUserInterfaceItem.h"

namespace platform {

ValidatedUserInterfaceItem::~ValidatedUserInterfaceItem() = default;

} // namespace platform
