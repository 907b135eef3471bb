#pragma once

#include "ui/documents/qr_code.h"
#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>

// An icon, a label in a column of its own and a value on one line.
class _InfoLine : public QWidget {
public:
    _InfoLine(char32_t icon, const QString& label, QWidget* value, QWidget* parent = nullptr);
    static QWidget* textValue(const QString& text);
};

// A full-width button filled with its colour, its icon and bold text in white.
class _ActionButton : public QAbstractButton {
public:
    _ActionButton(char32_t icon, const QString& text, const QColor& colour, QWidget* parent = nullptr);
    // In a colour of the palette, read when painted.
    _ActionButton(char32_t icon, const QString& text, QColor AppColorsData::*colour,
                  QWidget* parent = nullptr);
    QColor colour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    char32_t m_icon;
    QColor m_colour;
    QColor AppColorsData::*m_field = nullptr;
};

// The sheet's header in the type's colour: a drag handle, the type label and
// the guest's name on at most two lines.
class BadgeSheetHeader : public QWidget {
public:
    BadgeSheetHeader(const QColor& colour, const QString& type, const QString& name,
                     QWidget* parent = nullptr);
    QColor colour() const { return m_colour; }
    QString type() const { return m_type; }
    // The name's lines as drawn at the current width.
    QStringList nameLines() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList linesFor(int width) const;

    QColor m_colour;
    QString m_type;
    QString m_name;
};

// The badge's QR code drawn from its code on a white card (a grey QR sign
// without a code), covered by "RÉVOQUÉ" when revoked.
class BadgeQrBlock : public QWidget {
public:
    BadgeQrBlock(const QString& code, bool revoked, QWidget* parent = nullptr);
    bool drawsCode() const { return m_symbol.has_value(); }
    bool showsRevoked() const { return m_revoked; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QrCode> m_symbol;
    bool m_revoked;
};

// One guest badge in full, as a bottom sheet: header, QR code, details, and the
// actions "Badge PDF", "Envoyer via WhatsApp" and (for a badge that is not
// revoked, given a revoke action) "Révoquer ce badge", asked for first. It
// calls the backend for nothing: the tab gives what the PDF and revoke
// actions do.
//
// Object names for tests: "entete", "qrCode", "details" with the rows
// "ligne_<label>", "badgePdf", "whatsapp", "revoquer"; the confirmation
// dialog "confirmerRevocation" with "annuler" and "confirmer".
class _BadgeDetailSheet : public QFrame {
    Q_OBJECT
public:
    _BadgeDetailSheet(const QJsonObject& badge, const QJsonObject& resa, bool revoked,
                      QWidget* parent = nullptr);

    void setPdfAction(std::function<void()> action) { m_pdf = std::move(action); }
    // Offers the revocation, unless the badge is revoked.
    void setRevokeAction(std::function<void()> action);
    // Closes this sheet's route.
    void closeSheet();

    QSize sizeHint() const override;

    // The rows of the details, as "<label>" and the value shown.
    QList<std::pair<QString, QString>> rows() const;
    BadgeSheetHeader* header() const { return m_header; }
    BadgeQrBlock* qrBlock() const { return m_qr; }

    static const QMap<QString, QString>& _typeLabels();
    static QColor _headerColors(const QString& code);
    // The message sent through WhatsApp.
    static QString _whatsAppMessage(const QJsonObject& badge, const QJsonObject& resa);

    void _shareWhatsApp();
    QCoro::Task<> _confirmRevoke();

private:
    QJsonObject m_badge;
    QJsonObject m_resa;
    bool m_revoked;
    std::function<void()> m_pdf;
    std::function<void()> m_revoke;
    QWidget* m_content;
    BadgeSheetHeader* m_header;
    BadgeQrBlock* m_qr;
    QWidget* m_details;
    _ActionButton* m_revokeButton;
};
