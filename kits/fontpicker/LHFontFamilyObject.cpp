/*
 * Turns a family name into typeface objects on demand. membersOfFamily fills the cache from the
 * font manager, and later calls, description's among them, reuse it; equality and hash rest on the
 * name alone, so neither reads any fonts.
 */
#include "LHFontFamilyObject.h"

#include "LHFPKFontManager.h"

#include <QHashFunctions>
#include <QStringList>

LHFontFamilyObject::LHFontFamilyObject(const QString &familyName)
    : _familyName(familyName)
{ }

const QList<std::shared_ptr<LHFontNameObject>> &LHFontFamilyObject::membersOfFamily() const
{
    // An unset optional means not read yet, while an empty list is a finished answer, so a family
    // without faces is not looked up again.
    if (!_membersOfFamily) {
        QList<std::shared_ptr<LHFontNameObject>> members;
        for (const LHFPKFontMember &member :
             LHFPKFontManager::availableMembersOfFontFamily(_familyName))
            members.append(
                std::make_shared<LHFontNameObject>(member.postscriptName, member.displayName));
        _membersOfFamily = std::move(members);
    }
    return *_membersOfFamily;
}

bool LHFontFamilyObject::isEqual(const LHFontBrowserItem *other) const
{
    if (other == this)
        return true;
    const auto *family = dynamic_cast<const LHFontFamilyObject *>(other);
    return family && family->_familyName == _familyName;
}

size_t LHFontFamilyObject::hash() const
{
    return qHash(_familyName);
}

QString LHFontFamilyObject::description() const
{
    QStringList members;
    for (const auto &member : membersOfFamily())
        members.append(member->description());
    return QStringLiteral("Family Name: %1\nMembers: (%2)")
        .arg(_familyName, members.join(QStringLiteral(", ")));
}
