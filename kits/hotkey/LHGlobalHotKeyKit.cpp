/*
 * Defines the version twice, as number and text; change both together.
 */
#include "LHGlobalHotKeyKit.h"

const double LHGlobalHotKeyKitVersionNumber = 1.0;
const unsigned char LHGlobalHotKeyKitVersionString[] = "1.0";
