/*
 * Answers every request for sharing services with an empty list.
 */
#include "LHSharingService.h"

QList<std::shared_ptr<LHSharingService>>
LHSharingService::sharingServicesForItems(const QList<QUrl> &)
{
    return {};
}
