#pragma once

#include "core/providers/provider.h"

#include <QObject>

enum class ThemeMode { Dark, Light };

// The user's choice of appearance, kept as the preference "app_theme_dark"
// (absent means dark). Starts dark at once, then reads the preference; every
// change sets the palette's dark flag and applies the theme to the application.
class ThemeModeNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString kPreferenceKey = QStringLiteral("app_theme_dark");

    // Start::Soon reads the preference on the next turn of the event loop.
    // Start::WhenAsked shows the dark palette at once but holds the style sheet
    // and the stored choice back until completeStart(): the root calls it once
    // its first frame is on screen, which neither of them is needed for.
    enum class Start { Soon, WhenAsked };

    explicit ThemeModeNotifier(QObject* parent = nullptr, Start start = Start::Soon);
    ~ThemeModeNotifier() override;

    // The notifier made last and still alive (the root's), or null.
    static ThemeModeNotifier* instance();

    // Applies what was held back, then shows the stored choice unless the user
    // has chosen meanwhile.
    void completeStart();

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

// The theme mode as the screens reach it: follows the root's notifier and
// switches it (one is made, owned by the application, when there is none).
class ThemeModeState : public Notifier<ThemeMode> {
public:
    ThemeMode build() override;
    void setDark(bool dark);
};
extern const NotifierProvider<ThemeModeState> themeModeProvider;
