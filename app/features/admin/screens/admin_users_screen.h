#pragma once

#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// One user of a search, painted: the name with its "ADMIN" and "ACTIF" or
// "SUSPENDU" badges, e-mail and telephone, the first organisation, and the
// "voirComme" and "basculer" buttons. Other names: "nom", "badgeAdmin",
// "badgeEtat", "contact", "organisation".
class _UserCard : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& user) const override;

    static bool active(const QJsonObject& user);
    static QString displayName(const QJsonObject& user);
    // "email · phone", each isolated; the email alone without a phone.
    static QString contact(const QJsonObject& user);
};

// Every user of the platform, searched by e-mail, name or telephone; suspends,
// reactivates and opens "Voir comme". Object names: the field "recherche",
// the button "rechercher", the error "erreur", the body "corps", the list
// "utilisateurs", the hint "invite".
class AdminUsersScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminUsersScreen(QWidget* parent = nullptr);

    RecordList<QJsonObject>* list() const { return m_list; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }

    // The last search started wins: answers of earlier ones are dropped.
    QCoro::Task<> _search();
    QCoro::Task<> _toggleActive(int row);

private:
    void refresh();

    QLineEdit* m_field;
    QLabel* m_errorLabel;
    QStackedWidget* m_body;
    RecordList<QJsonObject>* m_list;
    QList<QJsonObject> m_results;
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_searches = 0;
};
