/*
 * Copies a GError's domain, code and message into an Error without freeing it; a null one becomes
 * a general GIO failure without a message.
 */
#include "GioSupport.h"

#include <gio/gio.h>

namespace platform {

Error errorFromGError(const GError *error, const QVariantMap &userInfo)
{
    if (!error)
        return Error(QString::fromLatin1(GIOErrorDomain), G_IO_ERROR_FAILED, {}, userInfo);
    return Error(QString::fromUtf8(g_quark_to_string(error->domain)), error->code,
                 QString::fromUtf8(error->message), userInfo);
}

} // namespace platform
