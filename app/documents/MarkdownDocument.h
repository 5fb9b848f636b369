// A Markdown file in the built-in editor: its text, read and written as plain text with the file's
// own encoding, mark and line endings, shown in a window with a rendered preview above the source.
#pragma once

#include "documents/BaseDocument.h"
#include "documents/PlainTextCodec.h"

#include <QStringList>

class MarkdownDocumentWindowController;

inline constexpr const char *MarkdownType = "text/markdown";

class MarkdownDocument : public BaseDocument
{
    Q_OBJECT

public:
    explicit MarkdownDocument(QObject *parent = nullptr);
    ~MarkdownDocument() override;

    // The types the controller sends here.
    static QStringList readableTypes();

    // A null string for a new document nothing was typed into.
    QString markdownText() const { return m_markdownText; }
    void setMarkdownText(const QString &text) { m_markdownText = text; }
    quint32 stringEncoding() const { return m_format.stringEncoding; }
    PlainTextFormat plainTextFormat() const { return m_format; }
    bool isBrandNewDocument() const { return m_isBrandNewDocument; }

    bool initWithType(const QString &type, platform::Error *error) override;
    void makeWindowControllers() override;
    MarkdownDocumentWindowController *markdownWindowController() const;

    bool readFromData(const QByteArray &data, const QString &type, platform::Error *error) override;
    QByteArray dataOfType(const QString &type, platform::Error *error) const override;

    // Prints the rendered preview.
    void printDocument() override;

private:
    QString m_markdownText;
    PlainTextFormat m_format;
    bool m_isBrandNewDocument = true;
};
