// The pane's path bar: one clickable component per folder on the path of a URL, each with its own
// copy of a context menu whose items carry that component's URL. Also the source of the path
// components that the path pull-down lists.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QMenu;
class QMimeData;
class QToolButton;

// One folder on the path: its display name, folder URL and icon.
struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHPathControlItem
{
    QString title;
    QUrl URL;
    QIcon image;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHPathControl : public QWidget
{
    Q_OBJECT

public:
    // The type of file URLs offered to other programs.
    static constexpr const char *FileURLType = "text/uri-list";

    explicit LHPathControl(QWidget *parent = nullptr);
    ~LHPathControl() override;

    // The folders on the path of `url`, the root first; the root "/" is among them.
    static QList<LHPathControlItem> pathItemsForURL(const QUrl &url);
    // Whether `url` is the root folder, the one item the path pull-down hides.
    static bool isRootFolderURL(const QUrl &url);
    // A folder name as a menu or button title: "&" would be taken for a mnemonic.
    static QString escapedTitle(QString title);

    QUrl URL() const { return m_URL; }
    void setURL(const QUrl &url);
    QList<LHPathControlItem> pathItems() const { return m_pathItems; }

    QMenu *templateMenuForPathControlItems() const { return _templateMenuForPathControlItems; }
    // Every component gets its own copy; choosing an item of a copy triggers the template's
    // item with the component's URL as its data for the length of the call.
    void setTemplateMenuForPathControlItems(QMenu *menu);
    // The copy of the template that the component at `index` shows; null without a template.
    QMenu *menuForPathItemAtIndex(qsizetype index) const;
    QToolButton *buttonForPathItemAtIndex(qsizetype index) const;

    // The component last clicked or right-clicked; none after a click beside the components.
    std::optional<LHPathControlItem> clickedPathItem() const;

    // The action sent when a component is clicked; see platform::ResponderChain.
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }

    // Offering the clicked component to other programs. Linux has no system Services menu, so
    // nothing asks these; they answer as they would.
    QObject *validRequestorForSendTypeReturnType(const QString &sendType,
                                                 const QString &returnType);
    bool writeSelectionToPasteboardTypes(QMimeData *pasteboard, const QStringList &types);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void rebuildComponents();
    void synchronizeComponentMenus();
    void showMenuOfComponent(qsizetype index, const QPoint &position);

    QUrl m_URL;
    QList<LHPathControlItem> m_pathItems;
    QList<QToolButton *> m_buttons;
    QList<QMenu *> m_componentMenus;
    QHBoxLayout *m_layout = nullptr;
    QPointer<QMenu> _templateMenuForPathControlItems;
    qsizetype m_clickedIndex = -1;
    QString m_action;
    QPointer<QObject> m_target;
};
