// The two appearances the customization palette knows (a name a widget carries; the dark one is
// a dark palette on the widget's subtree), and the sound of an item dragged off the toolbar.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "platform/desktop/Sound.h"

#include <QPalette>
#include <QString>

#include <functional>

class QWidget;

inline constexpr const char *LHVBTKAppearanceNameVibrantLight = "NSAppearanceNameVibrantLight";
inline constexpr const char *LHVBTKAppearanceNameVibrantDark = "NSAppearanceNameVibrantDark";

LHVIEWBASEDTOOLBARKIT_EXPORT bool lhvbtk_isDarkAppearance(const QString &appearance);
// The appearance `view` shows: dark when its window colour is dark.
LHVIEWBASEDTOOLBARKIT_EXPORT QString lhvbtk_effectiveAppearance(const QWidget *view);
// The palette that gives a widget `appearance`.
LHVIEWBASEDTOOLBARKIT_EXPORT QPalette lhvbtk_paletteForAppearance(const QString &appearance);

// The event sound the desktop plays when something is deleted.
LHVIEWBASEDTOOLBARKIT_EXPORT platform::Sound lhvbtk_poofSound();
// Plays `sound`, or, while a handler is set (tests), hands it to the handler instead.
LHVIEWBASEDTOOLBARKIT_EXPORT void lhvbtk_playSound(const platform::Sound &sound);
LHVIEWBASEDTOOLBARKIT_EXPORT void
lhvbtk_setSoundHandlerForTesting(std::function<void(const platform::Sound &)> handler);
