/*
 * Defines the strings that name the two representation styles and the progress notification, and
 * tests a style by comparing its characters with them, case included. An empty or unknown style
 * therefore fails both tests.
 */
#include "LHImageBrowserItem.h"

#include <QLatin1String>

const char LHImageBrowserNSURLRepresentationStyle[] = "LHImageBrowserNSURLRepresentationType";
const char LHImageBrowserNSImageRepresentationStyle[] = "LHImageBrowserNSImageRepresentationType";
const char LHImageBrowserItemCopyOperationProgressValueDidChangeNotification[] =
    "LHImageBrowserItemCopyOperationProgressValueDidChangeNotification";

LHImageBrowserItem::~LHImageBrowserItem() = default;

bool lhibvk_isURLRepresentationStyle(const QString &style)
{
    return style == QLatin1String(LHImageBrowserNSURLRepresentationStyle);
}

bool lhibvk_isImageRepresentationStyle(const QString &style)
{
    return style == QLatin1String(LHImageBrowserNSImageRepresentationStyle);
}
