#pragma once

#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QFrame>
#include <QImage>
#include <QString>
#include <functional>

class QLabel;
class QVBoxLayout;
class ToggleSwitch;

// The profile's building blocks. Colours come from the palette when they are
// drawn, or from the application style sheet, so a theme change restyles them.

// An icon on a rounded square tinted with its colour (12 %).
class _TileIcon : public QWidget {
    Q_OBJECT
public:
    using PaletteField = QColor AppColorsData::*;
    _TileIcon(char32_t icon, PaletteField color, int size = 36, QWidget* parent = nullptr);
    void setIcon(char32_t icon);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_icon;
    PaletteField m_color;
    int m_size;
};

// A row: icon, title and muted subtitle; at its end an action widget when one
// is given, else a chevron when the row reacts to a tap, else nothing.
class _SettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    _SettingsTile(char32_t icon, const QString& title, const QString& subtitle = {},
                  QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setIcon(char32_t icon);
    // The row reacts to a tap: `action` runs and a chevron shows.
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(m_action); }
    // A widget at the row's end in place of the chevron.
    void setTrailing(QWidget* trailing);
    QLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    _TileIcon* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_chevron;
    QWidget* m_trailing = nullptr;
    std::function<void()> m_action;
};

// The same row with a switch in place of subtitle and chevron; a tap anywhere
// on it flips the switch.
class _SettingsTileSwitch : public _SettingsTile {
    Q_OBJECT
public:
    _SettingsTileSwitch(char32_t icon, const QString& title, QWidget* parent = nullptr);
    ToggleSwitch* toggle() const { return m_switch; }
    bool isOn() const;
    // Shows the position without sending toggled().
    void setOn(bool on);

signals:
    void toggled(bool on);

private:
    ToggleSwitch* m_switch;
};

// A rounded card stacking rows, a thin line between two visible rows
// (indented past the icons).
class _SettingsCard : public QFrame {
    Q_OBJECT
public:
    explicit _SettingsCard(QWidget* parent = nullptr);
    // Adds a row; returns it.
    template <class W> W* add(W* row) {
        addRow(row);
        return row;
    }
    void addRow(QWidget* row);
    // Hides the dividers next to hidden rows; true while a row shows.
    bool refreshDividers();

private:
    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
    QList<QWidget*> m_dividers;
};

// A section: its heading in small semi-bold muted letters, and its card.
class _Section : public QWidget {
    Q_OBJECT
public:
    _Section(const QString& title, QWidget* parent = nullptr);
    _SettingsCard* card() const { return m_card; }
    QString title() const;
    // Shown while at least one of its rows is (and `allowed`).
    void refresh(bool allowed = true);

private:
    QLabel* m_title;
    _SettingsCard* m_card;
};

// The round avatar: the photo covering the circle, else the initials in white
// on the accent colour; a small camera badge at its lower right.
class _Avatar : public QAbstractButton {
    Q_OBJECT
public:
    explicit _Avatar(int diameter, QWidget* parent = nullptr);
    void setInitials(const QString& initials);
    void setPhoto(const QImage& photo);
    bool showsPhoto() const { return !m_photo.isNull(); }
    QString initials() const { return m_initials; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_diameter;
    QString m_initials;
    QImage m_photo;
};
