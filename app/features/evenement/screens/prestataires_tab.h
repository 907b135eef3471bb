#pragma once

#include "core/providers/provider_container.h"
#include "features/evenement/prestataire.h"
#include "features/evenement/screens/event_tab.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QHash>
#include <functional>

class CaptionedField;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace event_widgets {
class Stars;
}

using PrestataireList = BlockList<Prestataire>;

// The "Prestataires" tab. Object names: "bandeauNotation" (with "noter"),
// "ajouterPrestataire", "aucunPrestataire", "prestataires", "resume" (with
// "totalDevis", "totalPaye", "reste").
class PrestatairesTab : public EventTab {
    Q_OBJECT
public:
    explicit PrestatairesTab(const QString& reservationId = {}, const QJsonObject& record = {},
                             QWidget* parent = nullptr);

    PrestataireList* list() const { return m_list; }
    bool _isTermine() const;

    void _addPrestataire();
    void _showDetail(const Prestataire& p);
    void _showNotationGlobale();
    // The changes, each applied to the list as stored now, then a reload.
    void _ajouter(const Prestataire& p);
    void _marquerSolde(const QString& id);
    void _supprimer(const QString& id);
    void _noter(const QHash<QString, prestataires_tab::Notation>& notes);

protected:
    void follow() override;
    void recordChanged() override;

private:
    void _show(const AsyncValue<QList<Prestataire>>& value);
    void redraw();

    Binding<AsyncValue<QList<Prestataire>>> m_binding;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QWidget* m_empty;
    PrestataireList* m_list;
    QWidget* m_summary;
    QLabel* m_totalDevis;
    QLabel* m_totalPaye;
    QLabel* m_reste;
};

// The add sheet. Object names: "nom", chips "type_<name>", "telephone", "email",
// "montant", "arriveePrevue", choices "statut_<name>", "notes", "ajouterPrestataire".
class _AddPrestataireSheet : public SheetScaffold {
    Q_OBJECT
public:
    using Add = std::function<void(const Prestataire&)>;
    _AddPrestataireSheet(QString reservationId, Add add, QWidget* parent = nullptr);

    void _submit();
    void _pickTime();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseType(TypePrestataire type);
    void chooseStatut(StatutPaiement statut);

    QString m_reservationId;
    Add m_add;
    TypePrestataire m_type = TypePrestataire::autre;
    StatutPaiement m_statut = StatutPaiement::nonPaye;
    QLineEdit* m_nom;
    QLineEdit* m_telephone;
    CaptionedField* m_telephoneField;
    CaptionedField* m_emailField;
    QLineEdit* m_email;
    QLineEdit* m_montant;
    QLineEdit* m_arrivee;
    QPlainTextEdit* m_notes;
    QList<QAbstractButton*> m_typeChips;
    QList<QAbstractButton*> m_statutChips;
    QPushButton* m_submit;
};

// One supplier: QR code, details, rating and actions. Object names: "qr",
// "votreNote", "appeler", "whatsapp", "badgePdf", "marquerSolde", "noter", "supprimer".
class _PrestataireDetailSheet : public SheetScaffold {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> markPaid; // empty when already paid
        std::function<void(int, std::optional<QString>)> rate;
        std::function<void()> remove;
        std::function<void()> badge;
    };
    _PrestataireDetailSheet(const Prestataire& p, const QJsonObject& reservation, bool termine,
                            Actions actions, QWidget* parent = nullptr);

    void _call(const QString& phone);
    void _whatsapp(const Prestataire& p);
    void _confirmSupprimer();
    void _showNotation();

    // The WhatsApp text sent to a supplier.
    static QString whatsAppText(const Prestataire& p, const QJsonObject& reservation);
    // "badge_<name>.pdf", the name lower-cased with spaces as "_" and no path
    // or control characters.
    static QString badgeFileName(const QString& nom);

private:
    Prestataire m_p;
    QJsonObject m_reservation;
    Actions m_actions;
};

// The rating dialog of one supplier. Object names: "etoiles", "commentaire", "valider".
class _NotationDialog : public SheetScaffold {
    Q_OBJECT
public:
    explicit _NotationDialog(const QString& nom, QWidget* parent = nullptr);
    event_widgets::Stars* stars() const { return m_stars; }

private:
    event_widgets::Stars* m_stars;
};

// Rates every unrated supplier at once. Per supplier "notation_<id>" with its
// "etoiles" and "commentaire"; "validerNotes".
class _NotationGlobaleSheet : public SheetScaffold {
    Q_OBJECT
public:
    using Submit = std::function<void(const QHash<QString, prestataires_tab::Notation>&)>;
    _NotationGlobaleSheet(const QList<Prestataire>& unrated, Submit submit, QWidget* parent = nullptr);
    void _validate();

private:
    QList<QString> m_ids;
    QList<event_widgets::Stars*> m_stars;
    QList<QLineEdit*> m_comments;
    Submit m_submit;
};
