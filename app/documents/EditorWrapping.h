// How the plain-text editors wrap a text. Qt wraps a line at word boundaries by measuring on to the
// end of the word for every line it breaks, so a word of n characters takes time in n squared to
// lay out (a minified script, an embedded picture: minutes for a megabyte). A text holding such a
// word wraps anywhere instead, which lays it out in linear time; any other text wraps as before.
#pragma once

#include <QStringView>
#include <QTextOption>

// Characters in a row with no space to break at, past which a text wraps anywhere: far longer
// than any word or address, short enough that the longest word below it costs little.
inline constexpr qsizetype UnbreakableRunLimit = 10000;

// WrapAnywhere for a text with a run longer than UnbreakableRunLimit, else the editors' usual
// WrapAtWordBoundaryOrAnywhere. One pass over the text.
QTextOption::WrapMode editorWrapModeForText(QStringView text);
