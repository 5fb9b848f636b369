// The status item as an icon in the desktop's tray. A tray icon takes no drops; a tray that
// never shows the icon has it replaced by the fallback button.
#pragma once

#include "shell/QBStatusItem.h"

#include <QDeadlineTimer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QBTrayStatusItem : public QBStatusItem
{
    Q_OBJECT

public:
    // How long a tray may take to show the icon before the fallback button stands in.
    static constexpr std::chrono::milliseconds EmbeddingTimeout {5000};

    // While the tray takes the icon in, its place is looked at whenever the X server tells of a
    // window of the program moved or taken in, and every `pollInterval` for a tray whose moves
    // the program does not hear of.
    static constexpr std::chrono::milliseconds EmbeddingPollInterval {100};

    explicit QBTrayStatusItem(QObject *parent = nullptr,
                              std::chrono::milliseconds pollInterval = EmbeddingPollInterval);
    ~QBTrayStatusItem() override;

    void performClick() override;
    void setContextMenu(QMenu *menu) override;
    QString image() const override { return m_image; }
    void setImage(const QString &name) override;
    void setVisible(bool visible) override;
    // Empty until the tray has taken the icon in.
    QRect iconGeometry() const override;
    bool isTakingItsPlace() const override;

    QSystemTrayIcon *trayIcon() { return &m_tray; }
    // Still waiting for the tray to take the icon in (at most the embedding timeout after a
    // show).
    bool isFollowingEmbedding() const { return m_embeddingWatch.isActive(); }

private:
    class WindowEvents;

    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void checkEmbedding();
    // Looks at the icon's place once the event at hand is handled.
    void checkEmbeddingSoon();
    void stopFollowingEmbedding();
    // The frame the tray icon reports, asked for once per turn of the event loop.
    QRect reportedFrame() const;

    QSystemTrayIcon m_tray;
    QString m_image;
    QTimer m_embeddingWatch;
    QDeadlineTimer m_embeddingDeadline;
    std::unique_ptr<WindowEvents> m_windowEvents;
    bool m_embeddingCheckQueued = false;
    mutable std::optional<QRect> m_geometryOfThisTurn;
};
