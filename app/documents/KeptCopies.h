// The copies in the Autosaved folder hold changes that no file holds: those an untitled document
// had, or those the program kept when it had to end without asking. A start after such an end
// tells the user, once, where they are.
#pragma once

#include <QDateTime>
#include <QStringList>

class QWidget;

namespace KeptCopies {

// The settings key of when the user was last told of kept copies.
inline constexpr const char *ToldDateKey = "AutosavedCopiesToldDate";

// The copies in the Autosaved folder made since the user was last told of them, by name.
QStringList untoldCopies();
// Notes that the user was told of every copy made up to `date`.
void noteTold(const QDateTime &date = QDateTime::currentDateTimeUtc());
// Where copies wait untold and an alert can be answered: says where they are, in an alert that
// does not wait for its answer, and notes them told. Answers whether it told.
bool tellOnce(QWidget *window = nullptr);

} // namespace KeptCopies
