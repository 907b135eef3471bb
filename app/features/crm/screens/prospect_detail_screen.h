#pragma once

#include "core/providers/provider_container.h"
#include "features/crm/prospect.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <optional>

class AppBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// One prospect and every step of its follow-up: the stage chips, WhatsApp,
// the quote made from it or the one linked, the follow-up date, won and lost,
// editing and deleting. Built from its id, it shows the prospect as each list
// that the prospects' notifier publishes holds it ("Prospect introuvable"
// while none does).
//
// Object names for tests: "introuvable", the stage box "etapeActuelle", the
// chips "chip" (property "etape"), "whatsapp", "creerDevis", "voirDevis",
// "planifierRelance", "gagne", "perdu", the app bar's "modifier" and
// "supprimer", the notes "notes".
class ProspectDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProspectDetailScreen(QString id, QWidget* parent = nullptr);

    const QString& prospectId() const { return m_id; }
    std::optional<Prospect> prospect() const { return m_prospect; }
    // The information card's rows (label, value) as shown.
    QList<QPair<QString, QString>> infoRows() const { return m_rows; }

    // The WhatsApp text and number of a prospect.
    static QString _whatsappText(const Prospect& prospect);
    static QString _whatsappNumber(const Prospect& prospect);

    void _whatsapp();
    QCoro::Task<> _creerDevis();
    QCoro::Task<> _planifierRelance();
    void _changer(EtapePipeline etape);
    QCoro::Task<> _marquerPerdu();
    QCoro::Task<> _confirmDelete();

private:
    void _show(const AsyncValue<QList<Prospect>>& value);
    void build(const Prospect& prospect);
    // Saves a changed copy of the prospect shown; its failure is not told here.
    void save(const Prospect::Changes& changes);

    QString m_id;
    AppBar* m_appBar;
    QToolButton* m_edit;
    QToolButton* m_delete;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout;
    std::optional<Prospect> m_prospect;
    QList<QPair<QString, QString>> m_rows;
    Binding<AsyncValue<QList<Prospect>>> m_prospects;
};
