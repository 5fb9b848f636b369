// What menus and commands ask about a set of files before they offer an action: which
// applications open them, whether the clipboard holds files to paste, whether a selection is all
// folders, holds an alias or may be compressed; and the file manager's properties windows.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Applications.h"

#include <QList>
#include <QUrl>

// Functions carry the words of the methods they stand for. An application is a desktop entry
// (platform::ApplicationInfo, null where there is none); this program never appears in a list.

// The application that opens the file (an alias's target when it resolves). A saved web location
// (a desktop entry of Type=Link whose URL is an http or https address) goes to the web browser.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::ApplicationInfo
preferredApplicationForFileURL(const QUrl &url);
// The same for a file that is no alias, with its type (Applications::mimeTypeForFile) already
// looked up.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::ApplicationInfo
preferredApplicationForFileURLOfType(const QUrl &fileURL, const QString &mimeType);
// The default handler of "https" addresses.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::ApplicationInfo defaultWebBrowsersApplicationURL();
// This program's own desktop entry, when it is installed.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::ApplicationInfo URLForCurrentApplicationWeAreIn();
// Every application that opens the file (an alias's target when it resolves), the default first.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<platform::ApplicationInfo>
applicationURLsForFileURL(const QUrl &url);
// The applications that open every one of the files, in the order of the first file's list.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<platform::ApplicationInfo>
commonApplicationURLsCapableOfOpeningFileURLs(const QList<QUrl> &urls);
// Whether an Open With list of the files would offer anything. Files are taken by the type of
// their extension, one per type; files whose extension has no type are left out.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
hasCommonApplicationURLsCapableOfOpeningFileURLs(const QList<QUrl> &urls);
// Whether all the files (aliases by their targets) open by default in the same application;
// false when there are none or the first has no application.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
doAllFilesOpenInTheSameApplicationByDefault(const QList<QUrl> &urls);
// The URLs with each alias replaced by its target, or kept when it leads nowhere.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<QUrl>
validatedFileURLsIfNecessaryForPossibleDirtyAliasURLs(const QList<QUrl> &urls);

// The general clipboard's file URLs whose files still exist, in clipboard order. Main thread
// only.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool hasFilesAvailableForPaste();
LHFILEMANAGERAPPLICATIONKIT_EXPORT qint64 numberOfFilesAvailableForPaste();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<QUrl> filesURLsAvailableForPaste();

// Selection tests; an empty selection is not all folders and cannot be compressed. An alias is
// never a folder here: its target is not looked at.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
areAllFilesDirectoriesButNotPackages(const QList<QUrl> &urls);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
atleastOneFileURLIsDirectoryButNotAPackage(const QList<QUrl> &urls);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool atleastOneFileURLIsAlias(const QList<QUrl> &urls);
LHFILEMANAGERAPPLICATIONKIT_EXPORT qint64
numberOfFileURLsThatAreDirectoriesButNotPackages(const QList<QUrl> &urls);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool canAllFilesBeCompressed(const QList<QUrl> &urls);

// The desktop's file manager shows its properties windows of the items; nothing for none. Main
// thread only; failures are not reported.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void showFinderGetInfoWindowForURL(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT void showFinderGetInfoWindowsForURLs(const QList<QUrl> &urls);
// A Linux desktop has no one file-viewer process to find or bring forward: the application is
// null, activating does nothing and the process identifier is -1.
LHFILEMANAGERAPPLICATIONKIT_EXPORT platform::ApplicationInfo finderApplication();
LHFILEMANAGERAPPLICATIONKIT_EXPORT void activateFinder();
LHFILEMANAGERAPPLICATIONKIT_EXPORT qint64 findersProcessIdentifier();
