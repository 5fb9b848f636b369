#include "shell/NewsletterWindows.h"

#include "platform/desktop/Alert.h"
#include "platform/runtime/LocalizedString.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcNewsletterWindows, "quillbox.newsletter", QtInfoMsg)

namespace NewsletterWindows {

namespace {

QString newsletterText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

// Qt WebEngine's sandbox refuses the root user and then ends the whole process, open documents
// and all, unless the user switched the sandbox off for Qt WebEngine.
bool webEngineWouldEndTheProgram()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    const QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !flags.contains(QLatin1String("--no-sandbox"));
}

} // namespace

std::unique_ptr<NewsletterWindowController> make(const QStringList &appIdentifiersToExclude,
                                                 NewsletterWindowControllerDelegate *delegate)
{
    if (webEngineWouldEndTheProgram()) {
        platform::Alert alert;
        alert.setAlertStyle(platform::Alert::Style::Warning);
        alert.setMessageText(newsletterText("The newsletter cannot be shown."));
        alert.setInformativeText(newsletterText(
            "Quillbox Plus runs as root, and the web view that shows the newsletter does not run "
            "for root. Start Quillbox Plus as yourself to see it."));
        alert.addButtonWithTitle(newsletterText("OK"));
        alert.beginSheetModalForWindow(nullptr, {});
        return nullptr;
    }
    static const MakeFunction function = [] {
        // Installed or in the build tree alike, the program's libraries lie in ../lib. Never
        // unloaded: Qt WebEngine cannot be set up twice in one process.
        auto *library = new QLibrary(
            // own path: the program's own library folder
            QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral("../lib/") + QString::fromLatin1(ModuleFileName)));
        if (!library->load()) {
            qCWarning(lcNewsletterWindows, "The newsletter window is not available: %s",
                      qPrintable(library->errorString()));
            return MakeFunction(nullptr);
        }
        return reinterpret_cast<MakeFunction>(library->resolve(ModuleSymbol));
    }();
    if (!function)
        return nullptr;
    return std::unique_ptr<NewsletterWindowController>(function(appIdentifiersToExclude, delegate));
}

} // namespace NewsletterWindows
