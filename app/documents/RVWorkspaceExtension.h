// Where a file the user opens from the program goes: the built-in document the File-types
// settings choose for its kind, else the file's preferred application (never this program while
// another one can open it). Every call reads the settings and the files afresh, and looks each
// fact of a file up once. Main thread only.
#pragma once

#include "shell/AppPartners.h"

#include "platform/desktop/Applications.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// The settings that send a kind of file to its built-in document.
inline constexpr const char *OpenRTFFilesWithBuiltInEditorKey = "OpenRTFFilesWithBuiltInEditor";
inline constexpr const char *OpenRTFDFilesWithBuiltInEditorKey = "OpenRTFDFilesWithBuiltInEditor";
inline constexpr const char *OpenTxtFilesWithBuiltInEditorKey = "OpenTxtFilesWithBuiltInEditor";
inline constexpr const char *OpenPDFFilesWithBuiltInEditorKey = "OpenPDFFilesWithBuiltInEditor";
inline constexpr const char *OpenPNGFilesWithBuiltInEditorKey = "OpenPNGFilesWithBuiltInEditor";
inline constexpr const char *OpenJPEGFilesWithBuiltInEditorKey = "OpenJPEGFilesWithBuiltInEditor";
inline constexpr const char *OpenBMPFilesWithBuiltInEditorKey = "OpenBMPFilesWithBuiltInEditor";
inline constexpr const char *OpenJPEG2000FilesWithBuiltInEditorKey =
    "OpenJPEG2000FilesWithBuiltInEditor";
inline constexpr const char *OpenTIFFFilesWithBuiltInEditorKey = "OpenTIFFFilesWithBuiltInEditor";
inline constexpr const char *OpenPSDFilesWithBuiltInEditorKey = "OpenPSDFilesWithBuiltInEditor";
inline constexpr const char *OpenMOVFilesWithBuiltInEditorKey = "OpenMOVFilesWithBuiltInEditor";
inline constexpr const char *OpenMP4FilesWithBuiltInEditorKey = "OpenMP4FilesWithBuiltInEditor";
inline constexpr const char *OpenMP3FilesWithBuiltInEditorKey = "OpenMP3FilesWithBuiltInEditor";
inline constexpr const char *OpenWAVFilesWithBuiltInEditorKey = "OpenWAVFilesWithBuiltInEditor";
inline constexpr const char *OpenCAFFilesWithBuiltInEditorKey = "OpenCAFFilesWithBuiltInEditor";
inline constexpr const char *OpenAIFFilesWithBuiltInEditorKey = "OpenAIFFilesWithBuiltInEditor";
inline constexpr const char *OpenM4AFilesWithBuiltInEditorKey = "OpenM4AFilesWithBuiltInEditor";
inline constexpr const char *OpenSVGFilesWithBuiltInEditorKey = "OpenSVGFilesWithBuiltInEditor";
inline constexpr const char *OpenMarkdownFilesWithBuiltInEditorKey =
    "OpenMarkdownFilesWithBuiltInEditor";
inline constexpr const char *OpenAVIFilesWithBuiltInEditorKey = "OpenAVIFilesWithBuiltInEditor";

class RVWorkspaceExtension : public BuiltInEditors
{
public:
    static RVWorkspaceExtension *sharedWorkspace();

    bool isBuiltInEditorAvailableForFilePath(const QString &path) override;
    // Whether the document controller has a class for the type of the file's extension; the
    // user's choices per kind are not consulted.
    bool isBuiltInEditorAvailableForFileURL(const QUrl &fileURL);
    // Returns at once; the document opens on a later turn of the main queue. A failure beeps
    // and is shown by the document controller.
    void openFileWithBuiltInDocumentEditorUsingFileURL(const QUrl &fileURL) override;
    // Each URL on its own, in order: a link by its target, then the built-in document of the
    // first kind whose setting is on, else the preferred application.
    void openURLsWithPreferredAppForEachURL(const QList<QUrl> &urls);
    // The application that opens the file outside the built-in documents: its preferred one, or,
    // when that is this program, the first other one that can; this program when no other can;
    // null when none can.
    platform::ApplicationInfo applicationToOpenFileURL(const QUrl &fileURL);
    // Hands the file to `application` without waiting for it; a failure to start it beeps.
    bool openFileURLWithApplication(const QUrl &fileURL,
                                    const platform::ApplicationInfo &application);

    // What the rule asks about a file, once each: its type by name, which the kinds go by, and,
    // when no kind takes the file, the application that opens it (applicationToOpenFileURL).
    // Tests replace them to see how often the rule asks and that it routes by the answers.
    struct Lookups
    {
        std::function<QString(const QUrl &fileURL)> typeForName;
        std::function<platform::ApplicationInfo(const QUrl &fileURL)> applicationForFile;
    };
    static Lookups standardLookups();
    // Empty members stand for the standard lookups.
    void setLookups(const Lookups &lookups);

    // This program's installed desktop entry; null when it is not installed.
    platform::ApplicationInfo quillboxApplicationURL();
    // Shows the file selected in the desktop's file manager. Always true: the request is handed
    // on, and what the file manager then does is not reported back.
    bool useApplescriptToSelectFileOnDesktopAtURLinFinder(const QUrl &fileURL);

private:
    void openURLWithPreferredApp(const QUrl &url);
    void openApplicationFile(const QUrl &url);

    Lookups m_lookups = standardLookups();
};
