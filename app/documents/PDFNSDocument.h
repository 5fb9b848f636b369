// PDF files in the built-in viewer: read through QtPdf, with each page's rotation read from the
// file and written back into it on save, nothing else touched. A signed file is never written
// over: a rewrite would void its signatures, so saving it asks for a new file.
#pragma once

#include "documents/BaseDocument.h"
#include "documents/PDFPageRotations.h"
#include "documents/PDFRenderQueue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <future>
#include <optional>

#include <QPdfDocument>

class PDFNSDocument : public BaseDocument
{
    Q_OBJECT

public:
    // The command with this tag does not apply to PDF documents.
    static constexpr int UnavailableMenuItemTag = 24;

    // Asks for the password of a protected file; nullopt when cancelled.
    using PasswordProvider = std::function<std::optional<QString>(const QString &displayName)>;

    explicit PDFNSDocument(QObject *parent = nullptr);
    ~PDFNSDocument() override;

    static QStringList readableTypes();
    // The default asks in a dialog.
    static void setPasswordProvider(PasswordProvider provider);

    QPdfDocument *pdfDocument() const;
    // The bytes the PDF document was read from, and the password that opened them.
    QByteArray documentData() const { return m_data; }
    QString password() const { return m_password; }
    // Renders the pages on a worker; it starts reading the document as soon as it is read here,
    // so the first page can render while the window is being made.
    PDFRenderQueue *renderQueue() const { return m_renderQueue; }
    int pageCount() const;
    // The first page's size in points, as the file turns it.
    QSizeF firstPageSize() const { return m_firstPageSize; }

    // The rotation a page is shown with, and the one its file holds (0, 90, 180 or 270).
    int rotationOfPage(int page) const;
    int fileRotationOfPage(int page) const;
    // How far the shown page is turned beyond the file's; 0 without waiting for the file's
    // rotations while the page was never turned.
    int rotationDifferenceOfPage(int page) const;
    void setRotationOfPage(int page, int degrees);
    // Starts reading the file's rotations in the background. They matter only once a page
    // turns, so the window asks once its first page is painted, not to compete with it; asking
    // for a rotation sooner reads them then.
    void startReadingRotations() const;
    bool isSigned() const;

    bool autosavesInPlace() const override { return !isSigned(); }
    bool readFromURL(const QUrl &url, const QString &type, platform::Error *error) override;
    bool readFromData(const QByteArray &data, const QString &type, platform::Error *error) override;
    QByteArray dataOfType(const QString &type, platform::Error *error) const override;
    bool canPrintDocument() const override { return true; }
    void printDocument() override;
    bool validateMenuItem(QAction *menuItem) const override;
    void makeWindowControllers() override;

Q_SIGNALS:
    void pageRotationChanged(int page);
    // The PDF document was read again from what was written.
    void documentReloaded();

private:
    struct Written
    {
        QByteArray data;
        QList<int> rotations;
    };
    const PDFPageRotations::Contents &contents() const;
    bool load(const QByteArray &data, platform::Error *error);
    void readWhatWasWritten();
    void renderFrom(const QByteArray &data);

    mutable QPointer<QPdfDocument> m_pdfDocument;
    int m_pageCount = 0;
    // The file being opened, as it was when the worker began loading it.
    QString m_loadingPath;
    DiskState m_loadingFrom;
    QSizeF m_firstPageSize;
    QPointer<PDFRenderQueue> m_renderQueue;
    QByteArray m_data;
    QString m_password;
    // Pages turned since the file was read.
    QHash<int, int> m_shownRotations;
    // Read on a worker, started when first needed.
    mutable std::shared_future<PDFPageRotations::Contents> m_contents;
    mutable std::optional<Written> m_written;
};
