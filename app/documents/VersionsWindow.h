// A small window listing the kept versions of a document's file by date; Restore reverts the
// document to the chosen one.
#pragma once

#include "documents/DocumentVersions.h"

#include <QPointer>
#include <QWidget>

class Document;
class QListWidget;
class QPushButton;

class VersionsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit VersionsWindow(Document *document, QWidget *parent = nullptr);

    QListWidget *versionList() const { return m_list; }
    QPushButton *restoreButton() const { return m_restoreButton; }
    QList<DocumentVersions::Version> versions() const { return m_versions; }

    void reload();
    // Reverts the document to the selected version; false when it could not.
    bool restoreSelectedVersion();

private:
    QPointer<Document> m_document;
    QList<DocumentVersions::Version> m_versions;
    QListWidget *m_list = nullptr;
    QPushButton *m_restoreButton = nullptr;
};
