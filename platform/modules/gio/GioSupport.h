// What the GIO module's classes share: owners that give back what GLib handed out (object
// references, g_malloc'd memory, errors, lists of objects) on every path, turning a GError into
// our error value, and GIO's own error domain, whose codes (GIOErrorEnum) callers may compare.
#pragma once

#include "platform/runtime/Error.h"

#include <QString>
#include <QVariantMap>

#include <memory>

typedef struct _GError GError;
typedef struct _GList GList;
typedef struct _GIcon GIcon;

namespace platform {

struct GObjectUnref
{
    void operator()(void *object) const;
};
struct GFree
{
    void operator()(void *memory) const;
};
struct GErrorFree
{
    void operator()(GError *error) const;
};
// A GList whose items each hold an object reference.
struct GObjectListFree
{
    void operator()(GList *list) const;
};

// A reference to a GObject (or anything GLib frees with g_object_unref) that we own.
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<char, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GObjectListPtr = std::unique_ptr<GList, GObjectListFree>;

// The domain GIO reports most failures in, as g_quark_to_string(G_IO_ERROR) names it.
inline constexpr const char *GIOErrorDomain = "g-io-error-quark";

// Our error for a GError: its domain's name, its code and its message; `userInfo` is added.
Error errorFromGError(const GError *error, const QVariantMap &userInfo = {});

// A C string from GIO (which may be null) as a QString.
inline QString fromGioString(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The icon's first theme name, or its serialized form (a file path) when it names no theme icon.
QString iconNameOf(GIcon *icon);

} // namespace platform
