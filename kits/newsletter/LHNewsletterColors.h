// The kit's own colours.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include <QBrush>

// A pattern of the kit's background image: the window's and the list rows' background.
LHSUBSCRIBETONEWSLETTERKIT_EXPORT QBrush lhstn_windowBackgroundColor();
