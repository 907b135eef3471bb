/*
 * Checks the colour palettes as plain data, with no window or widget. One table drives the check
 * of both fixed sets, one colour role per row; the other tests check blending between the sets and
 * which of them is current when no theme is applied.
 */
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QTest>

using Field = QColor AppColorsData::*;
// Makes the pointer to member a Qt meta type, which QTest needs to store it as a column and fetch
// it back.
Q_DECLARE_METATYPE(Field)

class TstAppColors : public QObject {
    Q_OBJECT

private slots:
    void sets_data() {
        QTest::addColumn<Field>("field");
        // Values read 0xAARRGGBB; fromRgba() keeps the leading FF as full opacity.
        QTest::addColumn<quint32>("dark");
        QTest::addColumn<quint32>("light");
        QTest::newRow("background") << &AppColorsData::background << 0xFF0A0A0Fu << 0xFFF5F5F7u;
        QTest::newRow("surface") << &AppColorsData::surface << 0xFF14141Cu << 0xFFFFFFFFu;
        QTest::newRow("card") << &AppColorsData::card << 0xFF1A1A24u << 0xFFFFFFFFu;
        QTest::newRow("border") << &AppColorsData::border << 0xFF2A2A35u << 0xFFE5E5EAu;
        QTest::newRow("textPrimary") << &AppColorsData::textPrimary << 0xFFF5F5F7u << 0xFF0A0A0Fu;
        QTest::newRow("textMuted") << &AppColorsData::textMuted << 0xFF8A8A95u << 0xFF666680u;
        QTest::newRow("gold") << &AppColorsData::gold << 0xFFFF6600u << 0xFFFF6600u;
        QTest::newRow("success") << &AppColorsData::success << 0xFF4ADE80u << 0xFF16A34Au;
        QTest::newRow("warning") << &AppColorsData::warning << 0xFFF59E0Bu << 0xFFD97706u;
        QTest::newRow("error") << &AppColorsData::error << 0xFFEF4444u << 0xFFDC2626u;
        QTest::newRow("info") << &AppColorsData::info << 0xFF60A5FAu << 0xFF2563EBu;
    }
    void sets() {
        QFETCH(Field, field);
        QFETCH(quint32, dark);
        QFETCH(quint32, light);
        QCOMPARE(AppColorsData::darkSet().*field, QColor::fromRgba(dark));
        QCOMPARE(AppColorsData::lightSet().*field, QColor::fromRgba(light));
    }

    void lerp() {
        const AppColorsData& dark = AppColorsData::darkSet();
        const AppColorsData& light = AppColorsData::lightSet();
        // With no other set to blend towards, the set itself comes back, whatever the fraction.
        QCOMPARE(dark.lerp(nullptr, 0.5), dark);
        QCOMPARE(dark.lerp(light, 0.0), dark);
        QCOMPARE(dark.lerp(light, 1.0), light);
        // Blue falls on a whole number: 0x0F + (0xF7 - 0x0F) / 2 = 15 + 116 = 131.
        const AppColorsData mid = dark.lerp(light, 0.5);
        // 0x0A + (0xF5 - 0x0A) / 2 = 127.5, truncated
        QCOMPARE(mid.background, QColor(127, 127, 131));
        // Both sets hold the same gold, so blending must not shift it.
        QCOMPARE(mid.gold, dark.gold);
    }

    // Without an applied theme the palette follows the global flag, as the
    // static getters do.
    void followsGlobalFlagWithoutTheme() {
        QVERIFY(!AppTheme::appliedColors());
        // Both values are set in turn, so at least one check needs a real change, whatever the
        // flag was before.
        AppColors::setGlobalDark(false);
        QCOMPARE(AppColors::of(), AppColorsData::lightSet());
        QCOMPARE(AppColors::background(), QColor::fromRgba(0xFFF5F5F7));
        AppColors::setGlobalDark(true);
        QCOMPARE(AppColors::of(), AppColorsData::darkSet());
        QCOMPARE(AppColors::error(), QColor::fromRgba(0xFFEF4444));
    }
};

QTEST_GUILESS_MAIN(TstAppColors)
#include "tst_app_colors.moc"
