// What a folder view hands to the preview panel for one selected file. An alias (a symbolic
// link) is previewed as the file it leads to, still titled with the alias's own name.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/PreviewView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class LHFileURLQuicklookPreviewItem;
using LHFileURLQuicklookPreviewItemPtr = std::shared_ptr<LHFileURLQuicklookPreviewItem>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLQuicklookPreviewItem
    : public platform::PreviewItem,
      public std::enable_shared_from_this<LHFileURLQuicklookPreviewItem>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    static constexpr const char *QueueLabel = "com.lhfmak.quicklookaliasresolver";

    // initWithFileURL:loadUpfront:. Loading upfront resolves an alias here, on the calling thread.
    static LHFileURLQuicklookPreviewItemPtr initWithFileURL(const QUrl &fileURL, bool loadUpfront);
    // initPrepopulatedItemWithFileURL:resolvedURL:; nothing is read from the disk.
    static LHFileURLQuicklookPreviewItemPtr
    initPrepopulatedItemWithFileURL(const QUrl &fileURL, const QUrl &resolvedURL);

    LHFileURLQuicklookPreviewItem(ConstructionTag, const QUrl &fileURL);

    // Resolves on a queue of its own and calls `completion` (may be empty) on the main thread;
    // once resolved, calls it at once on the calling thread.
    void getResolvedURLWithCompletion(std::function<void()> completion);

    // What the panel is given: the stand-in made by a deferred resolution, else this item.
    platform::PreviewItemPtr quicklookPreviewItemValue();

    QUrl fileURL() const { return _fileURL; }
    QUrl previewItemURL() const override;
    void setPreviewItemURL(const QUrl &url);
    QString previewItemTitle() const override;
    void setPreviewItemTitle(const QString &title);
    QUrl resolvedPreviewItemURL() const;
    void setResolvedPreviewItemURL(const QUrl &url);
    bool hasResolvedPreviewURL() const;
    void setHasResolvedPreviewURL(bool resolved);
    platform::PreviewItemPtr theQuicklookPreviewItemValue() const;
    void setTheQuicklookPreviewItemValue(const platform::PreviewItemPtr &item);

    // Where the alias at `fileURL` leads, or `fileURL` itself when it is no alias or leads
    // nowhere. Reads the disk.
    static QUrl previewURLForFileURL(const QUrl &fileURL);

private:
    void finishResolvingWithURL(const QUrl &url);

    const QUrl _fileURL;
    QUrl _previewItemURL;
    QString _previewItemTitle;
    QUrl _resolvedPreviewItemURL;
    bool _hasResolvedPreviewURL = false;
    platform::PreviewItemPtr _theQuicklookPreviewItemValue;
    mutable std::mutex m_mutex;
};
