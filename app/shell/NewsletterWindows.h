// The newsletter window. Its kit brings Qt WebEngine, whose libraries would take a large part of
// every start: the program loads it as a module the first time the window is asked for.
#pragma once

#include "shell/AppPartners.h"

#include <QStringList>

#include <memory>

namespace NewsletterWindows {

// Main thread: a new newsletter window controller telling `delegate`, loading the module the
// first time; nullptr when the module cannot be loaded, or, after an alert says why, when Qt
// WebEngine would end the program (run by root with Qt WebEngine's sandbox on).
std::unique_ptr<NewsletterWindowController> make(const QStringList &appIdentifiersToExclude,
                                                 NewsletterWindowControllerDelegate *delegate);

// Made by the module for its entry point.
using MakeFunction = NewsletterWindowController *(*)(const QStringList &appIdentifiersToExclude,
                                                     NewsletterWindowControllerDelegate *delegate);
inline constexpr const char *ModuleSymbol = "quillbox_make_newsletter_window_controller";
inline constexpr const char *ModuleFileName = "libQuillboxPlusNewsletter.so";

} // namespace NewsletterWindows
