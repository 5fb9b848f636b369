// Links of the "qbpmasdocumentcreator" scheme: other programs ask for a new, empty text,
// rich-text or Markdown document in a folder. Valid requests go to the services' save dialog;
// anything else is ignored without a word. Main thread only.
#pragma once

#include "shell/AppPartners.h"

#include <QLatin1String>
#include <QObject>
#include <QUrl>

inline constexpr QLatin1String QBPDocumentCreatorURLScheme("qbpmasdocumentcreator");

class QBPCustomURLSchemeHandler : public QObject, public URLSchemeListener
{
    Q_OBJECT

public:
    explicit QBPCustomURLSchemeHandler(QObject *parent = nullptr);
    ~QBPCustomURLSchemeHandler() override;

    // Becomes (and stops being) the handler of URLs handed to the program.
    void startListening() override;
    void stopListening() override;

    // A URL handed to the program: only the exact scheme is taken.
    void handleOpenCustomURLEvent(const QUrl &url);
    void handleCreateNewTextDocument(const QUrl &url);

private:
    bool m_listening = false;
};
