/*
 * Holds an error's values and words it for the user: a given description wins, a null error yields
 * an empty string, and others get a generic sentence.
 */
#include "Error.h"

namespace platform {

Error::Error(const QString &domain, qint64 code, const QString &localizedDescription,
             const QVariantMap &userInfo)
    : m_domain(domain)
    , m_code(code)
    , m_description(localizedDescription)
    , m_userInfo(userInfo)
{ }

QString Error::localizedDescription() const
{
    if (!m_description.isEmpty())
        return m_description;
    if (isNull())
        return {};
    return QStringLiteral("The operation couldn't be completed. (%1 error %2.)")
        .arg(m_domain)
        .arg(m_code);
}

} // namespace platform
