#include "SoundExtras.h"

// Names from the freedesktop sound naming scheme.
platform::Sound lhfmk_moveToTrashSound()
{
    return platform::Sound(QStringLiteral("trash-empty"));
}

platform::Sound lhfmk_moveFileSound()
{
    return platform::Sound(QStringLiteral("complete"));
}

platform::Sound lhfmk_poofSound()
{
    return platform::Sound(QStringLiteral("item-deleted"));
}
