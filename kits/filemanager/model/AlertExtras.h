// Alert helpers of the kit.
#pragma once

#include <QString>

namespace platform {
class Alert;
}

// Sets `text` as the alert's informative text, or, when it would not fit in 400 points of
// height at a width of 350, shows it in a 350 x 400 scrolling area below the message instead.
void lhfmk_setPotentiallyLongInformativeText(platform::Alert &alert, const QString &text);
