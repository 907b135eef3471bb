#pragma once

#include "core/providers/provider_container.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>
#include <functional>

class AsyncStateView;
class QLabel;
class QMenu;
class ToggleSwitch;

// One access request, painted: the name and status chip, the e-mail and phone
// lines ("ligneEmail", "lignePhone", each copied on a click), the message, the
// date, then "copierEmail", "whatsapp" and the menu "menu". Other names: "nom",
// "statut", "message", "date".
class _RequestCard : public RowPainter<QJsonObject> {
public:
    explicit _RequestCard(const bool* busy) : m_busy(busy) {}
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& request) const override;

    // The chip's label and palette colour of a status.
    static QString statusLabel(const QJsonValue& status);
    static QColor AppColorsData::*statusColour(const QJsonValue& status);

private:
    const bool* m_busy;
};

// The access requests left on the public site's form, their statuses, and
// the switch that shows or hides the form. Object names: the states "etats",
// the switch "formulaire", its subtitle "formulaireSousTitre", the counts
// "nbDemandes" and "nbATraiter", the list "demandes", the empty lines
// "aucuneDemande" and "activez", the menu "menuDemande".
class AdminBetaScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminBetaScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }
    bool isBusy() const { return m_busy; }

    // One action at a time: dropped while busy; the answer is loaded again after it.
    QCoro::Task<> _run(std::function<QCoro::Task<>()> action);
    void _copy(const QString& label, const QString& text);
    void _openWhatsApp(const QString& phone);
    // The menu of a request, with its five entries.
    QMenu* _menuFor(const QJsonObject& request);

private:
    void show(const AsyncValue<QJsonObject>& value);
    void _toggleCard(const QJsonObject& answer);
    void setBusy(bool busy);
    void cardClicked(int row);

    ToggleSwitch* m_switch;
    QLabel* m_subtitle;
    QLabel* m_total;
    QLabel* m_pending;
    QWidget* m_empty;
    QLabel* m_activate;
    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    bool m_busy = false;
    Binding<AsyncValue<QJsonObject>> m_answer;
};

namespace admin_beta {
// The public site's host: the host of the backend's base URL.
QString siteHost();
// The chat number: the digits of `phone`, with "225" before exactly ten.
QString whatsAppNumber(const QString& phone);
} // namespace admin_beta
