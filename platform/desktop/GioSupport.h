// What the GIO-based classes share: turning a GError into our error value, and GIO's own error
// domain, whose codes (GIOErrorEnum) callers may compare.
#pragma once

#include "platform/runtime/Error.h"

#include <QString>
#include <QVariantMap>

typedef struct _GError GError;

namespace platform {

// The domain GIO reports most failures in, as g_quark_to_string(G_IO_ERROR) names it.
inline constexpr const char *GIOErrorDomain = "g-io-error-quark";

// Our error for a GError: its domain's name, its code and its message; `userInfo` is added.
Error errorFromGError(const GError *error, const QVariantMap &userInfo = {});

// A C string from GIO (which may be null) as a QString.
inline QString fromGioString(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace platform
