#pragma once

#include "core/providers/provider_container.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class AmountValidator;
class AsyncStateView;
class BusyButton;
class CaptionedField;
class FloatingButton;
class Form;
class QLineEdit;
class QPushButton;
class QToolButton;
class Submitter;

// One promo code's card: the code and its discount badge, its minimum and
// uses, then its on/off switch ("actif") and its delete button ("supprimer").
class _PromoTile : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& promo) const override;

    // "− 10%", or "− " and the amount in FCFA for a fixed amount.
    static QString badge(const QJsonObject& promo);
    // "Min <amount> · Utilisé <n>[/<max>]", the minimum only when above 0.
    static QString details(const QJsonObject& promo);
    static bool actif(const QJsonObject& promo);
};

// The creation of a promo code, in a bottom sheet: the code (no whitespace),
// percentage or amount, the value, the minimum order and the most uses.
class _PromoForm : public SheetScaffold {
    Q_OBJECT
public:
    _PromoForm();

    QCoro::Task<bool> _save();
    // A field of the form: its label, a small muted icon before the text.
    static CaptionedField* _deco(const QString& label, QLineEdit* input);

    QLineEdit* codeField() const { return m_code; }
    QLineEdit* valeurField() const { return m_valeur; }
    QLineEdit* minField() const { return m_min; }
    QLineEdit* usageField() const { return m_usage; }
    CaptionedField* valeurCaption() const { return m_valeurField; }
    QPushButton* pourcentButton() const { return m_pourcent; }
    QPushButton* montantButton() const { return m_montant; }
    BusyButton* creerButton() const { return m_creer; }
    const QString& type() const { return m_type; }

private:
    void setType(const QString& type);

    QLineEdit* m_code;
    QLineEdit* m_valeur;
    QLineEdit* m_min;
    QLineEdit* m_usage;
    AmountValidator* m_valeurRule;
    CaptionedField* m_valeurField;
    Form* m_numbers; // value, minimum order and maximum uses: whole numbers
    QPushButton* m_pourcent;
    QPushButton* m_montant;
    BusyButton* m_creer;
    Submitter* m_submit;
    QString m_type = QStringLiteral("POURCENT");
};

// The organisation's promo codes for the menu's order link: listed, created,
// switched on or off and deleted. The list's refresh (F5 or the app bar's
// button) reads them again.
class MenuPromosScreen : public QWidget {
    Q_OBJECT
public:
    explicit MenuPromosScreen(QWidget* parent = nullptr);

    QCoro::Task<> _showCreate();
    QCoro::Task<> _toggle(QJsonObject promo);
    QCoro::Task<> _delete(QJsonObject promo);
    void _refresh();

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }
    FloatingButton* fab() const { return m_fab; }

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);
    void activated(int row);

    Binding<AsyncValue<QList<QJsonObject>>> m_promos;
    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    FloatingButton* m_fab;
    QToolButton* m_refresh;
};
