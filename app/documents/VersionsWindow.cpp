/*
 * Lists the kept versions of one document's file and reverts the document to the chosen one.
 * reload() fills m_versions and the list in the same order, so a row number is also an index into
 * m_versions, and restoreSelectedVersion() depends on that. The window closes after a successful
 * restore, on Cancel or when the document is destroyed, and closing deletes it.
 */
#include "documents/VersionsWindow.h"

#include "documents/Document.h"

#include "documents/DocumentStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

VersionsWindow::VersionsWindow(Document *document, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_document(document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(documentsText("Versions of “%1”").arg(document->displayName()));
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(documentsText("Cancel"), this);
    m_restoreButton = new QPushButton(documentsText("Restore"), this);
    m_restoreButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_restoreButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_restoreButton, &QPushButton::clicked, this, [this] {
        if (restoreSelectedVersion())
            close();
    });
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_restoreButton->setEnabled(row >= 0); });
    // A document that goes takes its versions window along.
    connect(document, &QObject::destroyed, this, &QWidget::close);
    resize(360, 280);
    reload();
}

void VersionsWindow::reload()
{
    m_list->clear();
    m_versions.clear();
    // A document without a file URL gives no store key, so its list stays empty.
    if (m_document && !m_document->fileURL().isEmpty())
        m_versions = DocumentVersions::versionsForKey(
            DocumentVersions::storeKeyForFile(m_document->fileURL().toLocalFile()));
    for (const DocumentVersions::Version &version : std::as_const(m_versions))
        m_list->addItem(QLocale().toString(version.date.toLocalTime(), QLocale::LongFormat));
    if (!m_versions.isEmpty())
        m_list->setCurrentRow(0);
    // Set outright, because a list that was empty from the start emits no currentRowChanged and a
    // new button starts enabled.
    m_restoreButton->setEnabled(!m_versions.isEmpty());
}

bool VersionsWindow::restoreSelectedVersion()
{
    const int row = m_list->currentRow();
    // The QPointer turns null once the document is destroyed, and the row is -1 when nothing is
    // selected.
    if (!m_document || row < 0 || row >= m_versions.size())
        return false;
    platform::Error error;
    if (!m_document->revertToContentsOfURL(m_versions.at(row).url, m_document->fileType(),
                                           &error)) {
        platform::beep();
        platform::Alert::presentError(error, this);
        // A false result keeps the window open, so another version can be tried.
        return false;
    }
    return true;
}
