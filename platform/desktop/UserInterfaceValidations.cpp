/*
 * Defines the validation interface's virtual destructor out of line, in one place.
 */
#include "UserInterfaceValidations.h"

namespace platform {

UserInterfaceValidations::~UserInterfaceValidations() = default;

} // namespace platform
