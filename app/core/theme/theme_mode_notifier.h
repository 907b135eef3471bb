#pragma once

#include <QObject>

enum class ThemeMode { Dark, Light };

// The user's choice of appearance, kept as the preference "app_theme_dark"
// (absent means dark). Starts dark at once, then reads the preference; every
// change sets the palette's dark flag and applies the theme to the application.
class ThemeModeNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString kPreferenceKey = QStringLiteral("app_theme_dark");

    explicit ThemeModeNotifier(QObject* parent = nullptr);

    ThemeMode state() const { return m_state; }
    bool isDark() const { return m_state == ThemeMode::Dark; }

    // The user's switch: applied at once (animated), then written to the device.
    void setDark(bool dark);

signals:
    void changed(ThemeMode mode);

private:
    void _load();
    void _show(bool dark);

    ThemeMode m_state = ThemeMode::Dark;
    bool m_userChose = false;
};
