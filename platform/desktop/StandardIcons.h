// The style's standard icons, made when first drawn. Asked at once, the style looks each one up
// in the icon theme and decodes every size it has: a control that is built but never shown (a
// toolbar item the user has not added) should not pay for that at start-up.
#pragma once

#include "lhplatform_export.h"

#include <QIcon>
#include <QStyle>

namespace platform {

// The icon `style->standardIcon(pixmap)` gives (the application's style when `style` is null),
// looked up the first time it is drawn or measured. Main thread. It counts as not null before it
// is looked up: every standard pixmap has an icon.
LHPLATFORM_EXPORT QIcon standardIcon(QStyle::StandardPixmap pixmap, QStyle *style = nullptr);

} // namespace platform
