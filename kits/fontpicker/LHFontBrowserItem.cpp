/*
 * Gives the browser's item base class its out-of-line virtual destructor.
 */
#include "LHFontBrowserItem.h"

LHFontBrowserItem::~LHFontBrowserItem() = default;
