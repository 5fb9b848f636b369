#include "documents/EditorWrapping.h"

#include <QChar>

namespace {

// Where a wrapped line may end: a space, but not one that joins its neighbours.
bool isBreakingSpace(QChar c)
{
    return c.isSpace() && (c.unicode() < 0x80 || c.decompositionTag() != QChar::NoBreak);
}

} // namespace

QTextOption::WrapMode editorWrapModeForText(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        if (isBreakingSpace(c))
            run = 0;
        else if (++run > UnbreakableRunLimit)
            return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}
