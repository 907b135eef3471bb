#pragma once

#include "core/providers/provider_container.h"
#include "ui/list/list_view.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncStateView;

// One entry of the activity log, painted: the action's icon, its label, the
// entity type and the user, the date. Names drawn: "icone", "libelle",
// "details", "date".
class _LogTile : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& entry) const override;

    static QString _label(const QString& action);
    // "type · user", each isolated; one of them alone as it is.
    static QString _details(const QJsonObject& entry);
    static char32_t _iconFor(const QString& action);
};

// The platform's activity log, or one organisation's. Object names: the
// states "etats", the list "journal".
class AdminActivityScreen : public QWidget {
    Q_OBJECT
public:
    AdminActivityScreen(std::optional<QString> orgId, std::optional<QString> title,
                        QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);
    void reload();

    std::optional<QString> m_orgId;
    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    Binding<AsyncValue<QList<QJsonObject>>> m_log;
};
