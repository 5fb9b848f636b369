/*
 * Translates between appearance names and palettes, and routes sounds. A name becomes a palette
 * for a widget, and the lightness of a widget's window colour gives the name back. Sounds go
 * through one process-wide handler slot, which is consulted on each play and falls back to real
 * playback while empty.
 */
#include "LHVBTKAppearance.h"

#include <QApplication>
#include <QWidget>

// The match is exact: an empty or unknown name counts as light.
bool lhvbtk_isDarkAppearance(const QString &appearance)
{
    return appearance == QLatin1String(LHVBTKAppearanceNameVibrantDark);
}

QString lhvbtk_effectiveAppearance(const QWidget *view)
{
    // Lightness runs from 0 to 255. The dark palette below has window colour 0x32, which is 50 and
    // under 128, so a widget given that palette reports dark.
    const QPalette palette = view ? view->palette() : QApplication::palette();
    return QString::fromLatin1(palette.color(QPalette::Window).lightness() < 128
                                   ? LHVBTKAppearanceNameVibrantDark
                                   : LHVBTKAppearanceNameVibrantLight);
}

QPalette lhvbtk_paletteForAppearance(const QString &appearance)
{
    if (!lhvbtk_isDarkAppearance(appearance))
        return QApplication::palette();
    // Setting a colour without naming a group covers active, inactive and disabled alike, so
    // disabled text gets the same colour as enabled text.
    QPalette dark;
    const QColor window(0x32, 0x32, 0x32);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe6, 0xe6, 0xe6);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x45, 0x45, 0x45));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x62, 0xc8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

namespace {

std::function<void(const platform::Sound &)> &soundHandler()
{
    // Built on the first call and returned by reference, so the setter and the player share one
    // slot.
    static std::function<void(const platform::Sound &)> handler;
    return handler;
}

} // namespace

platform::Sound lhvbtk_poofSound()
{
    return platform::Sound(QStringLiteral("item-deleted"));
}

void lhvbtk_playSound(const platform::Sound &sound)
{
    if (soundHandler()) {
        soundHandler()(sound);
        return;
    }
    sound.play();
}

void lhvbtk_setSoundHandlerForTesting(std::function<void(const platform::Sound &)> handler)
{
    // An empty function ends the diversion, and sounds play again.
    soundHandler() = std::move(handler);
}
