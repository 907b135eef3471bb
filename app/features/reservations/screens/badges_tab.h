#pragma once

#include "core/providers/provider_container.h"
#include "features/reservations/screens/badge_look.h"
#include "ui/list/list_view.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class BusyButton;
class CaptionedField;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class Submitter;
class _BadgeDetailSheet;

// One badge in the tab's list, painted: the state square, the guest's name
// (struck through when revoked) and the type tag, then the status chip and the
// table. What it draws carries the names "nom", "type", "statut", "table".
class BadgeCard : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& badge) const override;
};

// The badge list as one block of the tab's scrolling column: as tall as its
// rows, so the page scrolls them with the cards above, while only the rows in
// view are painted.
class BadgeList : public RecordList<QJsonObject> {
public:
    explicit BadgeList(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kGap = 10;
};

// A large bold value over a small muted label, the value in a colour of the palette.
class _StatChip : public QWidget {
public:
    _StatChip(QColor AppColorsData::*colour, const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const { return m_value; }
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor AppColorsData::*m_colour;
    QString m_label;
    QString m_value;
};

// A badge type to choose: filled and outlined in its colour once selected.
class BadgeTypeChip : public QAbstractButton {
public:
    BadgeTypeChip(const QString& code, const QString& label, QWidget* parent = nullptr);
    const QString& code() const { return m_code; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_code;
};

// The "Badges QR" tab of a reservation: the entry figures, the creation of a
// guest badge (its QR picture shown once made), the list of badges with their
// state, a badge's sheet, revocation and the PDF exports.
//
// The detail page sets its properties "reservationId" and "record" (the
// record is handed unchanged to the sheet and the PDFs). The list loads once
// the tab is shown with an id.
//
// Object names for tests: "chiffres" (figures card) with "exporterTous";
// "nomInvite", "telephone", "table", the chips "type_<code>", "generer";
// "chargement", "erreur", "aucunBadge", the list "badges".
class _BadgesTab : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString reservationId READ reservationId WRITE setReservationId)
    Q_PROPERTY(QJsonObject record READ record WRITE setRecord)
public:
    explicit _BadgesTab(const QString& reservationId = {}, const QJsonObject& record = {},
                        QWidget* parent = nullptr);
    ~_BadgesTab() override;

    const QString& reservationId() const { return m_reservationId; }
    void setReservationId(const QString& id);
    const QJsonObject& record() const { return m_record; }
    void setRecord(const QJsonObject& record) { m_record = record; }

    QString selectedType() const { return m_type; }
    bool isBusy() const;
    BadgeList* list() const { return m_list; }
    // The badges shown, in the answer's order.
    QList<QJsonObject> badges() const;
    // The three figures as shown: badges, entered, "<rate>%".
    QStringList figures() const;

    // The types in the order of their chips, and a type's colour in the tab.
    static const QList<badge_look::Type>& _badgeTypes() { return badge_look::types(); }
    static QColor _badgeColors(const QString& code, const AppColorsData& colors) {
        return badge_look::typeColour(code, colors);
    }

    QCoro::Task<bool> _createBadge();
    void _revoquer(const QString& badgeId);
    void _exportOne(const QJsonObject& badge);
    void _exportAll(const QList<QJsonObject>& badges);
    void _showBadgeDetail(const QJsonObject& badge);
    void _showQrDialog(const QImage& picture, const QJsonObject& badge);
    void clearFields();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void _show(const AsyncValue<QList<QJsonObject>>& value);
    void selectType(const QString& code);

    QString m_reservationId;
    QJsonObject m_record;
    QString m_type;
    Binding<AsyncValue<QList<QJsonObject>>> m_badges;
    Submitter* m_submit;
    QVBoxLayout* m_column;
    QWidget* m_figures;
    QList<_StatChip*> m_stats;
    QToolButton* m_exportAll;
    QLineEdit* m_name;
    CaptionedField* m_nameField;
    QLineEdit* m_phone;
    QLineEdit* m_table;
    QList<BadgeTypeChip*> m_chips;
    BusyButton* m_generate;
    QWidget* m_loading;
    QLabel* m_error;
    QLabel* m_empty;
    BadgeList* m_list;
};
