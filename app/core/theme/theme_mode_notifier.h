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

    // When the preference is read: on the next turn of the event loop, or when
    // the owner calls readStoredChoice() (the root does so once its first frame
    // is on screen, so that the store is not opened before).
    enum class Read { Soon, WhenAsked };

    explicit ThemeModeNotifier(QObject* parent = nullptr, Read read = Read::Soon);

    // Shows the stored choice, unless the user has chosen meanwhile.
    void readStoredChoice();

    ThemeMode state() const { return m_state; }
    bool isDark() const { return m_state == ThemeMode::Dark; }

    // The user's switch: applied at once (animated), then written to the device.
    void setDark(bool dark);

signals:
    void changed(ThemeMode mode);

private:
    void _show(bool dark);

    ThemeMode m_state = ThemeMode::Dark;
    bool m_userChose = false;
};
