// Plain text, RTF and RTFD files in one editor document. The document and its window share one
// QTextDocument, so an edit costs nothing here; the plain and rich forms are made from it when
// asked and at save. A file the editor cannot hold exactly is written over only with consent.
#pragma once

#include "documents/BaseDocument.h"
#include "documents/PlainTextCodec.h"

#include "platform/desktop/Alert.h"
#include "platform/text/RichTextCodec.h"

#include <QColor>
#include <QSizeF>
#include <QStringList>

#include <memory>
#include <mutex>

class QTextDocument;
class TextDocumentWindowController;

// The text document types a text window edits.
inline constexpr const char *PlainTextDocumentType = "NSPlainText";
inline constexpr const char *RTFTextDocumentType = "NSRTF";
inline constexpr const char *RTFDTextDocumentType = "NSRTFD";

// What new rich text is typed in, and what a saved file then names: a face every RTF reader
// knows, at RTF's own default size.
inline constexpr const char *NewRichTextFontFamily = "Helvetica";
inline constexpr qreal NewRichTextPointSize = 12;

// MIME types of the three kinds, as documents are made and saved.
inline constexpr const char *PlainTextType = "text/plain";
inline constexpr const char *RTFType = "application/rtf";
inline constexpr const char *RTFDType = "application/x-rtfd";

// Settings of the text editor.
inline constexpr const char *ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey =
    "ShowRulerWhenOpeningRichTextDocumentsInTextEditor";
inline constexpr const char *ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey =
    "ShowToolbarWhenOpeningRichTextDocumentsInTextEditor";

class TextDocument : public BaseDocument
{
    Q_OBJECT

public:
    enum SaveOperation { SaveOperationType = 0, SaveAsOperation = 1, SaveToOperation = 2 };

    // An untitled document of the kind `type` names (an empty plain document when it names none
    // of the three).
    explicit TextDocument(const QString &type = QString::fromLatin1(PlainTextType),
                          QObject *parent = nullptr);
    ~TextDocument() override;

    // The types the controller sends here.
    static QStringList readableTypes();

    bool isRichText() const { return m_isRichText; }
    // Made from the shared text when asked.
    QString plainText() const;
    void setPlainText(const QString &text);
    // A copy of the text with its attributes.
    std::unique_ptr<QTextDocument> attributedText() const;
    // The text shared with the window; the document owns it.
    QTextDocument *textStorage() const { return m_textStorage; }

    QString documentType() const { return m_documentType; }
    // 0 until the document was read from or saved to a plain-text file; a new one saves as UTF-8.
    quint32 stringEncoding() const
    {
        return m_stringEncodingKnown ? m_plainTextFormat.stringEncoding : 0;
    }
    PlainTextFormat plainTextFormat() const { return m_plainTextFormat; }
    const platform::RichTextDocumentAttributes &richTextDocumentAttributes() const
    {
        return m_richTextDocumentAttributes;
    }

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    int richTextLeftMargin() const { return m_richTextLeftMargin; }
    int richTextRightMargin() const { return m_richTextRightMargin; }
    int richTextTopMargin() const { return m_richTextTopMargin; }
    int richTextBottomMargin() const { return m_richTextBottomMargin; }
    QSizeF paperSize() const { return m_paperSize; }
    double viewZoom() const { return m_viewZoom; }
    QSizeF viewSize() const { return m_viewSize; }
    bool isReadOnly() const { return m_isReadOnly; }
    bool isBrandNewDocument() const { return m_isBrandNewDocument; }
    // What writing over the file would lose; empty when the file is held exactly.
    QString loss() const { return m_loss; }

    bool initWithType(const QString &type, platform::Error *error) override;
    void makeWindowControllers() override;
    TextDocumentWindowController *textWindowController() const;

    bool readFromURL(const QUrl &url, const QString &type, platform::Error *error) override;
    bool readFromData(const QByteArray &data, const QString &type, platform::Error *error) override;
    bool isPackageType(const QString &type) const override;
    QByteArray dataOfType(const QString &type, platform::Error *error) const override;
    std::optional<FileWrapper> fileWrapperOfType(const QString &type,
                                                 platform::Error *error) const override;
    DeferredContents deferredContentsOfType(const QString &type) const override;

    QStringList writableTypesForSaveOperation(SaveOperation operation) const;
    // Save As: writes the current text as `type` at `url` (which must not be a folder), then the
    // document names that file and becomes of that kind.
    bool saveToURLOfType(const QUrl &url, const QString &type, platform::Error *error = nullptr);
    // An untitled document's first save: as its own type (an RTFD as a package).
    bool saveToURL(const QUrl &url, platform::Error *error = nullptr) override;

    bool revertToContentsOfURL(const QUrl &url, const QString &type,
                               platform::Error *error) override;

    // What the consent question about a lossy file answered.
    enum class Consent { Undecided, Asking, Overwrite };
    Consent overwriteConsent() const { return m_consent; }

Q_SIGNALS:
    // The kind or the text object changed (after a revert or a Save As to another kind).
    void textStorageReplaced();

protected:
    bool mayWriteOverFile(bool canAskLater) override;
    bool mayWriteOverFileWithoutAsking() const override;
    // Plain text its encoding cannot hold is kept as UTF-8.
    QByteArray dataForCopyWhenUnwritable() const override;

private:
    void setTextStorage(QTextDocument *storage);
    void becomeKind(const QString &type);
    void applyDocumentAttributes();
    platform::Alert consentAlert() const;
    void askForOverwriteConsent();
    bool answerConsent(int response);

    bool m_isRichText = false;
    QString m_documentType;
    PlainTextFormat m_plainTextFormat;
    bool m_stringEncodingKnown = false;
    platform::RichTextDocumentAttributes m_richTextDocumentAttributes;
    mutable std::mutex m_backgroundColorLock;
    QColor m_backgroundColor = Qt::white;
    int m_richTextLeftMargin = 0;
    int m_richTextRightMargin = 0;
    int m_richTextTopMargin = 0;
    int m_richTextBottomMargin = 0;
    QSizeF m_paperSize;
    double m_viewZoom = 100.0;
    QSizeF m_viewSize {480, 400};
    bool m_isReadOnly = false;
    bool m_isBrandNewDocument = true;

    QTextDocument *m_textStorage = nullptr;
    bool m_loading = false;
    QString m_loss;
    Consent m_consent = Consent::Undecided;
};
