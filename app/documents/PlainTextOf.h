// The text a plain-text editor holds, as it goes into a file.
#pragma once

#include <QString>

class QTextDocument;

// Every character as typed, no-break spaces among them (QTextDocument::toPlainText makes them
// plain spaces, which a save would write); each line ends in '\n'.
QString plainTextOf(const QTextDocument &document);
