// Version of the icon grid kit.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT extern const double
    LHImageBrowserCollectionViewKitVersionNumber;
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT extern const unsigned char
    LHImageBrowserCollectionViewKitVersionString[];
