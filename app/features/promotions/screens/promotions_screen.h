#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class AsyncStateView;
class FloatingButton;
class QLabel;
template <class Record> class RecordList;

// "Promotions Tavikplace": the host's time-limited offers on the marketplace
// with their state, end and views; the host pauses, resumes and deletes those
// it created, and publishes a new one for one of its spaces.
//
// Object names for tests: "promotions" (painted parts "statut", "menu",
// "fin", "vues", "equipeTavik"), "aucunEspace", "aucunePromotion",
// "nouvellePromotion"; the row menu "menuPromotion".
class PromotionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PromotionsScreen(QWidget* parent = nullptr);

    bool loading() const { return m_loading; }
    bool acting() const { return m_acting; }
    const std::optional<QString>& error() const { return m_error; }
    const QList<QJsonObject>& items() const { return m_items; }
    const QList<QJsonObject>& targets() const { return m_targets; }
    const QStringList& titles() const { return m_titles; }
    RecordList<QJsonObject>* list() const { return m_list; }
    AsyncStateView* states() const { return m_states; }

    QCoro::Task<> _load();
    QCoro::Task<> _act(std::function<QCoro::Task<>()> call, QString success);
    QCoro::Task<> _confirmDelete(QJsonObject promotion);
    QCoro::Task<> _openForm();
    void _toast(const QString& message, bool error = false);

private:
    void _body();
    void openMenu(int row);

    bool m_loading = true;
    // A write under way: another action meanwhile is not sent (a double tap).
    bool m_acting = false;
    std::optional<QString> m_error;
    std::exception_ptr m_failure;
    QList<QJsonObject> m_items;
    QList<QJsonObject> m_targets;
    QStringList m_titles;

    AsyncStateView* m_states;
    QWidget* m_noTargets;
    QWidget* m_noItems;
    RecordList<QJsonObject>* m_list;
    FloatingButton* m_fab;
};
