// The general clipboard as a file manager uses it: file URLs for copy and cut that other file
// managers read, the files still there read back, and a change counter of our own (Qt has none).
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QObject>
#include <QUrl>

class QMimeData;

namespace platform {

// GNOME's and most other file managers' record of whether files were copied or cut.
inline constexpr const char *GnomeCopiedFilesMimeType = "x-special/gnome-copied-files";

// Main thread only, like QClipboard.
class LHPLATFORM_EXPORT Clipboard : public QObject
{
    Q_OBJECT

public:
    enum class FileAction { Copy, Cut };

    static Clipboard *general();

    // Grows by one on every change of the clipboard's contents, ours or another program's.
    qint64 changeCount() const { return m_changeCount; }

    // Writes nothing and fails when a file's name cannot be named to other programs.
    bool writeFileURLs(const QList<QUrl> &urls, FileAction action = FileAction::Copy,
                       Error *error = nullptr);
    // The file URLs on the clipboard whose files still exist, in clipboard order.
    QList<QUrl> fileURLs() const;

private:
    explicit Clipboard(QObject *parent);
    void clipboardChanged();

    qint64 m_changeCount = 0;
    bool m_writing = false;
};

} // namespace platform
