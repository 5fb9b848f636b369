/*
 * Gives back what GLib handed out and turns its errors and icons into Qt values for the rest of
 * the module.
 */
#include "GioSupport.h"

#include <gio/gio.h>

namespace platform {

void GObjectUnref::operator()(void *object) const
{
    // g_object_unref complains about null, so a direct call with null does nothing here.
    if (object)
        g_object_unref(object);
}

void GFree::operator()(void *memory) const
{
    g_free(memory);
}

void GErrorFree::operator()(GError *error) const
{
    if (error)
        g_error_free(error);
}

void GObjectListFree::operator()(GList *list) const
{
    g_list_free_full(list, g_object_unref);
}

Error errorFromGError(const GError *error, const QVariantMap &userInfo)
{
    // A failure that came without a GError still yields an error, with code G_IO_ERROR_FAILED and
    // no message.
    if (!error)
        return Error(QString::fromLatin1(GIOErrorDomain), G_IO_ERROR_FAILED, {}, userInfo);
    return Error(QString::fromUtf8(g_quark_to_string(error->domain)), error->code,
                 QString::fromUtf8(error->message), userInfo);
}

QString iconNameOf(GIcon *icon)
{
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        // The names array ends with null, so an empty one has null first.
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    const GCharPtr text(g_icon_to_string(icon));
    return fromGioString(text.get());
}

} // namespace platform
