#pragma once

#include "core/providers/provider_container.h"
#include "features/devis/devis.h"

#include <QCoroTask>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

class ActionTile;
class AppBar;

class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SheetScaffold;

// One quote of the device, found by id in the quotes' list: exported as a PDF
// and sent, signed on the device, given a status by hand, converted into a
// reservation on the backend, edited or deleted. Shows "Devis introuvable"
// while the list is not available or holds no quote with that id.
//
// Object names for tests: "introuvable"; the app bar actions "modifier" and
// "supprimer"; "statut" (pill), "validite", "nomEvenement", "type"; the tiles
// "exporter", "voirContrat", "signer", "convertir"; the box "changerStatut".
class DevisDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit DevisDetailScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    // The quote shown, none while "Devis introuvable" shows.
    const std::optional<Devis>& devis() const { return m_devis; }
    bool isBusy() const { return m_busy; }
    // The information card's rows and the lines card's rows, as shown.
    const QList<std::pair<QString, QString>>& infoRows() const { return m_infoRows; }
    const QList<std::pair<QString, QString>>& amountRows() const { return m_amountRows; }
    // The status menu while open.
    QMenu* statutMenu() const { return m_menu; }

    QCoro::Task<> _exportDevis();
    QCoro::Task<> _signer();
    QCoro::Task<> _voirContratSigne();
    QCoro::Task<> _convertir();
    void _statutMenu();
    QCoro::Task<> _confirmDelete();
    void _snack(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pad();
    void _show(const AsyncValue<QList<Devis>>& list);
    QWidget* content(const Devis& devis);
    void setBusy(bool busy);
    // The owner's name for a document, then the quote as it is now; none when
    // the page closed meanwhile or the quote is gone.
    QCoro::Task<std::optional<std::pair<Devis, QString>>> withOwner();
    // The quote with this id in the list as published now.
    std::optional<Devis> current() const;

    QString m_id;
    std::optional<Devis> m_devis;
    bool m_busy = false;
    AppBar* m_bar;
    QToolButton* m_edit;
    QToolButton* m_delete;
    QStackedWidget* m_pages;
    QWidget* m_missing;
    QPointer<QWidget> m_content;
    QVBoxLayout* m_column = nullptr; // the content's column, whose side padding follows the width
    QList<ActionTile*> m_tiles;
    QList<std::pair<QString, QString>> m_infoRows;
    QList<std::pair<QString, QString>> m_amountRows;
    QPointer<QMenu> m_menu;
    Binding<AsyncValue<QList<Devis>>> m_list;
};
