/*
 * Defines the version number and string; the header's extern declarations give these constants
 * external linkage.
 */
#include "LHImageBrowserCollectionViewKit.h"

const double LHImageBrowserCollectionViewKitVersionNumber = 1.0;
const unsigned char LHImageBrowserCollectionViewKitVersionString[] =
    "@(#)PROGRAM:LHImageBrowserCollectionViewKit  PROJECT:LHImageBrowserCollectionViewKit-1\n";
