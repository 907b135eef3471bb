/*
 * Turns a colour set into the application's palette and style sheet: at once, blended over time,
 * or with the sheet held back for a later call. apply and applyHoldingStyleSheet install the base
 * style once and lead to applyNow, directly or through the shared ThemeTransition. applyNow
 * records the colours in g_applied before styling; AppColors::of answers from that record, and the
 * next transition starts from it. The global dark flag is only read here, so setting it is left to
 * the caller. The last functions mark single widgets with properties that the sheet's selectors
 * match.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/app_fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariantAnimation>
#include <QWidget>
#include <utility>

namespace {

// The colours applied last, blended ones included; empty until a theme with colours is applied,
// and again after one without. Each transition step overwrites it, so a change that interrupts
// another starts from the mix being shown and not from either full palette.
std::optional<AppColorsData> g_applied;
// Set when the base style and font are installed and not cleared here, so later theme changes
// touch only the palette and the sheet.
bool g_styleReady = false;
// The brightness whose style sheet is held back, if any.
std::optional<bool> g_heldSheet;

// Writes a colour as style sheet text. Opaque gold becomes #ff6600, and gold at alpha 0x1F becomes
// rgba(255, 102, 0, 31): the alpha runs from 0 to 255, the same scale as the rgba literals written
// straight into the sheet.
QString css(const QColor& c) {
    // HexRgb leaves the alpha out, so this form suits only full opacity; a tint written this way
    // would turn into the solid colour.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Takes the alpha as a byte. 0x1A is 26 of 255, about 10 percent, 0x1F about 12, 0x4D about 30,
// while 0x12 is 18, only about 7 percent. The tints stay translucent, so they blend with whatever
// panel lies beneath them in either theme.
QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The same as withAlpha but with a fraction from 0 to 1: 0.15f comes out of css() as alpha 38.
// Passing a byte value here by mistake would be out of range.
QColor opacity(QColor c, float opacity) {
    c.setAlphaF(opacity);
    return c;
}

// True only when a QApplication exists. The cast gives null both without an application and with a
// plain core or GUI one, and the style, palette and sheet calls below need the widget kind.
bool isWidgetApp() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Fusion, with check boxes drawn from their text and accent colours: Fusion
// fills the box with the palette's base, which the style sheet does not set,
// so a box on a panel of the other brightness (the sign-in's always-light
// form) showed a tick of the text's colour on a base of the same darkness.
class AppStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Paints the check box itself and hands every other element to the wrapped style. Both colours
    // come from the option's palette, so the box follows the widget being drawn and not the global
    // theme.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool ticked = option->state & State_On;
        const bool partly = option->state & State_NoChange;
        const bool enabled = option->state & State_Enabled;
        // AppTheme::palette puts gold in the Highlight role, which is how the theme's accent
        // reaches the box without this class knowing about AppColors.
        QColor accent = option->palette.color(QPalette::Highlight);
        QColor frame = option->palette.color(QPalette::Text);
        // The frame is the text colour softened to 60 percent, or 30 when disabled. A disabled box
        // that is ticked fades through the accent instead, because the frame colour is not used
        // once the box is filled.
        frame.setAlphaF(enabled ? 0.6f : 0.3f);
        if (!enabled)
            accent.setAlphaF(0.4f);
        // The 1.5 pixel outline is centred on the edge and reaches 0.75 pixels outwards. Pulling
        // each side in by 1 keeps it inside the option's rectangle, where it would otherwise be
        // cut off.
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        // The painter belongs to the caller, which goes on drawing with it. Pen, brush and
        // antialiasing are put back by the restore at the end, so a new early return between the
        // two would have to restore as well.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ticked || partly ? accent : frame, 1.5));
        // An empty box is left unfilled so that the panel behind shows through. This is what makes
        // it fit a light panel in the dark theme; a fill from the palette's base would bring the
        // mismatch back.
        painter->setBrush(ticked || partly ? QBrush(accent) : QBrush(Qt::NoBrush));
        painter->drawRoundedRect(box, 3, 3);
        QPen mark(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        // Maps fractions of the box to points, so the marks scale with the indicator size. In a 16
        // pixel rectangle the box is 14 wide, and at(0.24, 0.52) lies 3.36 from its left and 7.28
        // from its top.
        const auto at = [&box](qreal x, qreal y) {
            return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
        };
        // The tick goes from the left down to the low point and up to the right, as an open line
        // that is not filled. A box that is neither ticked nor partly ticked gets no mark, only
        // its frame.
        if (ticked)
            painter->drawPolyline(QPolygonF{at(0.24, 0.52), at(0.42, 0.70), at(0.76, 0.32)});
        else if (partly)
            painter->drawLine(at(0.25, 0.5), at(0.75, 0.5));
        painter->restore();
    }
};

// Fusion draws from the palette the same way on every platform. The text font
// is named here; its files are registered by apply() and applyHeldStyleSheet(),
// since registering reads the system's font configuration, which a first
// screen drawn without text does not need.
void prepareApplication() {
    // Setting the style and the font makes Qt restyle existing widgets, so it is done once and not
    // at each theme change.
    if (g_styleReady)
        return;
    g_styleReady = true;
    // The proxy takes ownership of the Fusion style, and the application takes ownership of the
    // proxy, so neither is deleted here. When the factory knows no Fusion style, the current style
    // stays and check boxes keep its look.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new AppStyle(fusion));
    // 13 pixels is the default for text whose size no sheet rule sets. Naming the family before
    // its files are registered is allowed: Qt looks a font up when it is used.
    QApplication::setFont(AppFonts::textFont(13));
}

// Returns a reference into the argument or to a static set, without copying. The optional passed
// in must therefore outlive the result, which rules out passing a temporary and keeping the
// reference.
const AppColorsData& colorsOrGlobal(const std::optional<AppColorsData>& colors) {
    if (colors)
        return *colors;
    return AppColors::globalDark() ? AppColorsData::darkSet() : AppColorsData::lightSet();
}

// The one place where colours reach the application. The dark argument affects only the sheet;
// with no colours given, the palette follows the global flag instead, so the two should agree.
void applyNow(const std::optional<AppColorsData>& colors, bool dark, bool holdSheet = false) {
    // Recorded first because setting the palette and the sheet sends change events to widgets. A
    // widget that asks AppColors::of while handling one must already get the new colours.
    g_applied = colors;
    const AppColorsData& c = colorsOrGlobal(colors);
    QApplication::setPalette(AppTheme::palette(c));
    // The palette is in place, so a first screen has the right basic colours without the cost of
    // parsing and matching the sheet. Only the brightness needs remembering, since g_applied
    // already holds the colours.
    if (holdSheet) {
        g_heldSheet = dark;
        return;
    }
    // A full sheet is about to be set, which settles any earlier hold. Left in place, the old
    // brightness would be used by a later applyHeldStyleSheet and could overwrite this theme.
    g_heldSheet.reset();
    qApp->setStyleSheet(AppTheme::styleSheet(c, dark));
}

// Runs the colour transition; re-styling the whole application is not free, so
// intermediate steps are applied at most every 40 ms.
class ThemeTransition : public QVariantAnimation {
public:
    // The animated value runs from 0.0 to 1.0 and is used directly as the blend fraction. The
    // colours themselves are not animated by Qt, so all eleven move together from one number.
    explicit ThemeTransition(QObject* parent) : QVariantAnimation(parent) {
        setStartValue(0.0);
        setEndValue(1.0);
        connect(this, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { step(v.toDouble()); });
    }

    // Starts a blend, replacing one that is running. The target must hold colours, because step
    // dereferences them for the values in between; apply checks this before calling.
    void run(const AppColorsData& from, const AppThemeData& to, std::chrono::milliseconds duration) {
        // Stopping comes before the end points change, so no tick can mix the old progress with
        // the new colours. It does not jump to the end, and the colours stay where the last step
        // left them.
        stop();
        // Copied, since the caller passes the content of g_applied and every step overwrites that.
        // Blending from the live value would add each step to the one before and rush towards the
        // target.
        m_from = from;
        m_to = to;
        // An invalid clock lets the first step through at once. Kept from an interrupted run, it
        // could hold the new one back for up to 40 ms.
        m_clock.invalidate();
        setDuration(static_cast<int>(duration.count()));
        // Comes last because starting may report a value before it returns, and step then reads
        // the end points and the clock.
        start();
    }

private:
    void step(double t) {
        // The end is applied whatever the clock says. Were it throttled, a final tick 16 ms after
        // an applied one would be dropped and the application would stay on a blend just short of
        // the target. It also uses the exact target colours, with no rounding from the
        // interpolation.
        if (t >= 1.0) {
            applyNow(m_to.colors, m_to.dark);
            return;
        }
        // With a tick every 16 ms and quick restyling, the ticks at 0, 48 and 96 ms are applied
        // and those at 16, 32, 64 and 80 ms are skipped. A skipped step loses nothing, since each
        // blend is computed from the start and not from the previous one.
        if (m_clock.isValid() && m_clock.elapsed() < 40)
            return;
        // Restarted before the restyling, so the time that takes counts towards the 40 ms. If one
        // restyle lasts 60 ms, the next tick is applied straight away.
        m_clock.start();
        // The target's brightness is used from the first step, as it has no halfway value. The few
        // sheet colours that depend on it therefore switch at the start while the others fade.
        applyNow(m_from.lerp(*m_to.colors, t), m_to.dark);
    }

    AppColorsData m_from;
    AppThemeData m_to;
    QElapsedTimer m_clock;
};

// A single animation serves the whole application, so a new theme change stops the running one and
// the two never compete. It is a child of the application and is deleted with it; the QPointer
// then turns null, and a later call creates a new one where a plain static pointer would dangle.
ThemeTransition* transition() {
    static QPointer<ThemeTransition> instance;
    if (!instance)
        instance = new ThemeTransition(qApp);
    return instance;
}

} // namespace

AppThemeData AppTheme::dark() {
    return {true, AppColorsData::darkSet()};
}
AppThemeData AppTheme::light() {
    return {false, AppColorsData::lightSet()};
}

// Returns a copy, so a caller's colours do not change under it while a transition runs. Empty
// means that no explicit colours are applied, and AppColors::of then falls back on the global
// flag.
std::optional<AppColorsData> AppTheme::appliedColors() {
    return g_applied;
}

// Covers what is painted from the palette and not from the sheet: menu entry text, the check box
// indicator and widgets no rule matches. It works on blended colours as well as on the two full
// sets.
QPalette AppTheme::palette(const AppColorsData& c) {
    const QColor white(Qt::white);
    // Midlight, Mid and Dark share the border colour, so edges that a style shades from them come
    // out in one flat tone. Surface and card stay separate as Base and Button, matching inputs and
    // raised panels in the sheet.
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, c.background},
        {QPalette::WindowText, c.textPrimary},
        {QPalette::Base, c.surface},
        {QPalette::AlternateBase, c.card},
        {QPalette::Text, c.textPrimary},
        {QPalette::PlaceholderText, c.textMuted},
        {QPalette::Button, c.card},
        {QPalette::ButtonText, c.textPrimary},
        {QPalette::BrightText, white},
        {QPalette::Highlight, c.gold},
        {QPalette::HighlightedText, white},
        {QPalette::Link, c.gold},
        {QPalette::LinkVisited, c.gold},
        {QPalette::ToolTipBase, c.card},
        {QPalette::ToolTipText, c.textPrimary},
        {QPalette::Light, c.card},
        {QPalette::Midlight, c.border},
        {QPalette::Mid, c.border},
        {QPalette::Dark, c.border},
        {QPalette::Shadow, QColor(0, 0, 0, 0x1A)},
    };
    QPalette p;
    // Without a group, setColor fills the active, inactive and disabled groups alike, so a window
    // that loses focus keeps its colours.
    for (const auto& [role, colour] : roles)
        p.setColor(role, colour);
    // Must follow the loop, which has just written the normal text colour into the disabled group
    // too. Done earlier, the muted colour would be overwritten and disabled text would look
    // enabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.textMuted);
    return p;
}

// Builds the sheet from a template whose @names stand for colours and are replaced at the end.
// Nothing is stored, so the same arguments give the same text, and it can be called for each
// blended step. The dark argument picks only the two colours set apart just below; the rest come
// from c or from the fixed light set.
QString AppTheme::styleSheet(const AppColorsData& c, bool dark) {
    // Colours that the two themes set apart from the palette.
    const QColor pickerMuted = dark ? QColor::fromRgba(0xFF9A9AB0) : c.textMuted;
    // In the dark theme the line is fully transparent and not removed. The app bar keeps its 1
    // pixel bottom border in both themes, so its content does not shift when the theme changes.
    const QColor appBarShadow = dark ? QColor(0, 0, 0, 0) : QColor(0, 0, 0, 0x1A);
    // Panels that keep the light palette whatever the theme.
    const AppColorsData& light = AppColorsData::lightSet();

    // Selectors in square brackets match dynamic properties, which setStyleProperty and
    // setTextStyle set. The more specific rule wins, and between equals the later one, so order
    // matters: QLabel[pill="error"] gets its 10px only because it follows QLabel[pill] with 11px.
    // For the same reason the light panel repeats the error colour, as its own label rule
    // outweighs the general one. A new @name also needs a row in the table below, or it stays in
    // the sheet as raw text.
    QString s = QStringLiteral(R"(
QMainWindow, QDialog { background: @bg; }
QFrame[card="true"] { background: @card; border: 1px solid @border; border-radius: 16px; }
QFrame[appBar="true"] { background: @surface; border: none; border-bottom: 1px solid @appBarShadow; }
QFrame[appBar="true"] QLabel#appBarTitle { font-size: 17px; font-weight: 600; color: @text; }
QLabel[textStyle="displayMedium"] { font-size: 28px; font-weight: 800; color: @text; }
QLabel[textStyle="headlineSmall"] { font-size: 24px; font-weight: 800; color: @text; }
QLabel[textStyle="titleLarge"] { font-size: 20px; font-weight: 700; color: @text; }
QLabel[textStyle="titleSmall"] { font-size: 15px; font-weight: 700; color: @text; }
QLabel[textStyle="titleMedium"] { font-size: 14px; font-weight: 600; color: @text; }
QLabel[textStyle="bodyLarge"] { font-size: 14px; color: @text; }
QLabel[textStyle="bodyMedium"] { font-size: 13px; color: @text; }
QLabel[textStyle="bodyMuted"] { font-size: 13px; color: @muted; }
QLabel[textStyle="bodySmall"] { font-size: 12px; color: @muted; }
QLabel[textStyle="sectionTitle"] { font-size: 13px; font-weight: 700; color: @gold; }
QFrame[inlineError="box"] { background: @errorTint; border: 1px solid @errorBorder; border-radius: 10px; }
QFrame[inlineError] QLabel { color: @error; font-size: 13px; }
QLabel[fieldError="true"] { color: @error; font-size: 12px; }
QFrame[card="accent"] { background: @goldTint10; border: 1px solid @goldBorder; border-radius: 16px; }
QFrame[card="success"] { background: @successTint; border: 1px solid @successBorder; border-radius: 16px; }
QFrame[card="accentLine"] { background: @card; border: 1px solid @gold; border-radius: 16px; }
QLabel[accentText="true"] { color: @gold; }
QFrame#sectorCard { background: @card; border: 1px solid @border; border-radius: 14px; }
QFrame#sectorCard[selected="true"] { background: @goldTint10; border: 2px solid @gold; }
QFrame#sectorCard QLabel#sectorLabel { color: @text; font-size: 14px; font-weight: 700; }
QFrame#sectorCard QLabel#sectorDescription { color: @muted; font-size: 12px; }
QFrame[divider="true"] { background: @border; border: none; }
QFrame#dragHandle { background: @border; border: none; border-radius: 2px; }
QLabel[reading="true"] { font-size: 13.5px; }
QLineEdit#codeInvitation { font-size: 24px; font-weight: 700; }
QFrame[keychainNotice="true"] { background: @warningTint; border: 1px solid @warningBorder; border-radius: 10px; }
QFrame#importRefuse { background: @warningTint; border-bottom: 1px solid @warningBorder; }
/* The amber is too pale on its own tint for a sentence: the text's colour, as on the keychain's notice. */
QFrame#importRefuse QLabel#importRefuseTexte { color: @text; }
QFrame[keychainNotice="true"] QLabel { color: @text; font-size: 13px; background: transparent; }
QFrame[panel="brand"] { background: #ff6600; }
QFrame[panel="brand"] QLabel { color: #ffffff; }
QFrame[panel="brand"] QScrollArea, QWidget#brandFeatures { background: transparent; }
QLabel#brandName { font-size: 20px; font-weight: 800; }
QLabel#brandHeadline { font-size: 30px; font-weight: 800; }
QLabel#brandLead { font-size: 15px; color: rgba(255, 255, 255, 230); }
QFrame#brandSquare { background: rgba(255, 255, 255, 46); border-radius: 10px; }
QLabel#brandFeature { font-weight: 700; }
QLabel#brandFeatureText { font-size: 13px; color: rgba(255, 255, 255, 204); }
QLabel#brandFooter { font-size: 12px; color: rgba(255, 255, 255, 191); }
QFrame[panel="light"] { background: #ffffff; }
QFrame[panel="light"] QLabel, QFrame[panel="light"] QCheckBox { color: @lightText; }
QFrame[panel="light"] QLineEdit { background: @lightSurface; color: @lightText; border: 1px solid @lightBorder;
    border-radius: 10px; padding: 8px 12px; }
QFrame[panel="light"] QLineEdit:focus { border: 1px solid @lightGold; }
QFrame[panel="light"] QLabel[fieldError="true"], QFrame[panel="light"] QFrame[inlineError] QLabel { color: @error; }
QLabel#lightHeading { font-size: 26px; font-weight: 800; }
QFrame[panel="light"] QLabel#lightLead { color: @lightMuted; }
/* Before the inputs: the multi-line ones are scroll areas too and keep their frame. */
QAbstractScrollArea { border: none; }
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background: @surface; color: @text; border: 1px solid @border; border-radius: 12px;
    padding: 8px 12px; font-size: 14px; selection-background-color: @gold; selection-color: #ffffff; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 1px solid @gold; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled { color: @muted; }
QComboBox::drop-down { border: none; width: 28px; }
/* Fusion puts the spin buttons inside the padding, a few pixels wide: give them a column of their own. */
QAbstractSpinBox { padding-right: 30px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 22px;
    height: 14px; position: relative; right: 8px; }
QAbstractSpinBox::up-button { subcontrol-position: top right; top: 5px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; bottom: 5px; }
/* An editable box's line sits inside the box's own padding and frame (the print preview's zoom). */
QComboBox QLineEdit { background: transparent; border: none; border-radius: 0; padding: 0; }
QComboBox[placeholderShown="true"] { color: @muted; }
QComboBox QAbstractItemView { background: @card; color: @text; border: 1px solid @border;
    selection-background-color: @goldTint; selection-color: @text; }
QPushButton { background: @gold; color: #ffffff; border: none; border-radius: 12px; padding: 10px 18px;
    font-size: 14px; font-weight: 600; }
QPushButton:hover { background: @goldHover; }
QPushButton:pressed { background: @goldPressed; }
QPushButton:disabled { background: @border; color: @muted; }
QPushButton[variant="text"] { background: transparent; color: @gold; padding: 8px 12px; }
QPushButton[variant="text"]:hover { background: @goldTint; }
QPushButton[variant="outlined"] { background: transparent; color: @gold; border: 1px solid @gold; }
QPushButton[variant="outlined"]:hover { background: @goldTint; }
QPushButton[variant="danger"] { background: @error; color: #ffffff; }
QPushButton[variant="success"] { background: @success; color: #ffffff; }
QPushButton[dense="true"] { font-size: 12px; padding: 4px 6px; }
QPushButton[tone="muted"] { color: @muted; }
QPushButton[tone="onBackground"] { color: @bg; }
QPushButton[variant="text"]:disabled, QPushButton[variant="outlined"]:disabled {
    background: transparent; color: @muted; border-color: @border; }
QToolButton { background: transparent; border: none; border-radius: 8px; padding: 6px; color: @text; }
QToolButton:hover { background: @textTint; }
QToolButton[iconMenu="true"]::menu-indicator { image: none; width: 0; }
/* A tool bar's overflow button is 12 px wide: the padding above left its arrow no room. */
QToolBarExtension { padding: 0; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle { background: @border; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QTabWidget::pane { border: none; }
QTabBar::tab { background: transparent; color: @muted; padding: 10px 16px; font-weight: 600;
    border: none; border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: @gold; border-bottom: 2px solid @gold; }
QProgressBar { background: @border; border: none; border-radius: 2px; max-height: 4px; color: transparent; }
QProgressBar::chunk { background: @gold; border-radius: 2px; }
QToolTip { background: @card; color: @text; border: 1px solid @border; padding: 6px; }
/* No colour: items write in the palette's, which a menu may change for one entry. */
QMenu { background: @card; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 6px 16px; border-radius: 6px; }
QMenu::item:selected { background: @goldTint; }
QListView, QTreeView, QTableView { background: @card; color: @text; alternate-background-color: @surface;
    selection-background-color: @goldTint; selection-color: @text; }
ListView { background: transparent; }
QHeaderView::section { background: @surface; color: @muted; border: none; padding: 6px; font-weight: 600; }
QCheckBox, QRadioButton { color: @text; spacing: 8px; }
QLabel[hubTitle="true"] { font-size: 26px; font-weight: 800; color: @text; }
QLabel[hubSection="true"] { font-size: 12px; font-weight: 700; color: @muted; }
QLabel[settingsHeading="true"] { font-size: 12px; font-weight: 600; color: @muted; }
QLabel[warningText="true"] { color: @warning; }
QLabel[chip] { border-radius: 8px; padding: 3px 10px; font-size: 12px; font-weight: 700; }
QLabel[chip="gold"] { color: @gold; background: @goldTint; }
QLabel[chip="success"] { color: @success; background: @successTint; }
QLabel[chip="muted"] { color: @muted; background: @textTint; }
QLabel[pill] { border-radius: 9px; padding: 2px 8px; font-size: 11px; font-weight: 600; }
QLabel[pill="success"] { color: @success; background: @successTint; }
QLabel[pill="muted"] { color: @muted; background: @textTint; }
QToolButton[danger="true"] { color: @error; }
QLabel#aboutMark { background: @gold; color: #ffffff; font-weight: 800; border-radius: 8px; }
QPushButton[langTile="true"] { text-align: left; }
QPushButton[langTile="true"] QLabel { color: @text; font-size: 14px; }
QPushButton[langTile="true"] QLabel[selected="true"] { color: @gold; font-weight: 700; }
QFrame[employeeTile="active"] { background: @card; border: 1px solid @border; border-radius: 14px; }
QFrame[employeeTile="inactive"] { background: @card; border: 1px solid @errorLine; border-radius: 14px; }
QLabel[memberName] { font-size: 14px; font-weight: 700; color: @text; }
QLabel[memberName="inactive"] { color: @muted; }
QLabel[teamMeta="true"] { font-size: 12px; color: @muted; }
QLabel[pill="error"] { color: @error; background: @errorTint; font-size: 10px; font-weight: 700; }
QFrame[invitationTile="true"] { background: @warnTint; border: 1px solid @warnLine; border-radius: 12px; }
QLabel[invitationName="true"] { font-size: 13px; font-weight: 700; color: @text; }
QLabel[invitationMeta="true"] { font-size: 11px; color: @muted; }
QLabel[invitationWaiting="true"] { font-size: 10px; color: @warning; }
QPushButton[whatsApp="true"] { color: #25d366; font-size: 12px; font-weight: 700; }
QLabel[teamHeader="true"] { font-size: 13px; font-weight: 700; color: @text; }
QLabel[teamStateTitle="true"] { font-size: 15px; font-weight: 700; color: @text; }
QToolButton[accent="true"] { color: @gold; }
QLabel[sheetHeading="true"] { font-size: 16px; font-weight: 800; color: @text; }
QPushButton[roleChip="true"] { background: @surface; color: @muted; border: 1px solid @border; border-radius: 16px;
    padding: 6px 12px; font-size: 13px; font-weight: 500; }
QPushButton[roleChip="true"][selected="true"] { background: @goldChip; color: @gold; border: 1px solid @gold;
    font-weight: 700; }
QPushButton[roleRow="true"] { text-align: left; }
QPushButton[textAlign="left"] { text-align: left; }
QPushButton[pinKey="digit"] { background: @surface; color: @text; border: 1px solid @border; border-radius: 12px;
    font-size: 20px; font-weight: 600; }
QPushButton[pinKey="action"] { background: @errorTint; color: @error; border: 1px solid @errorBorder;
    border-radius: 12px; font-size: 20px; }
QPushButton[pinKey]:disabled { color: @muted; }
QPushButton[roleRow="true"] QLabel { color: @text; font-size: 14px; }
QPushButton[roleRow="true"] QLabel[roleEmoji="true"] { font-size: 20px; }
QPushButton[roleRow="true"] QLabel[selected="true"] { color: @gold; font-weight: 700; }
QFrame[infoBox="true"] { background: @surface; border: none; border-radius: 10px; }
QLabel[infoText="true"] { font-size: 11.5px; color: @muted; }
QFrame[moduleCard="true"] { background: @card; border: 1px solid @border; border-radius: 12px; }
QLabel[moduleLabel="true"] { font-size: 14px; font-weight: 700; color: @text; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: @gold; }
QCalendarWidget QWidget#qt_calendar_navigationbar QToolButton { color: #ffffff; font-weight: 600; }
QCalendarWidget QAbstractItemView { background: @card; color: @text; selection-background-color: @gold;
    selection-color: #ffffff; }
QCalendarWidget QAbstractItemView:disabled { color: @pickerMuted; }
QPushButton[segment="off"] { background: transparent; color: @muted; border: 1px solid @border; }
QPushButton[segment="off"]:hover { background: @textTint; }
QPushButton[segment="on"] { color: @bg; }
QFrame[choiceTile] { border-radius: 14px; }
QFrame[choiceTile="info"] { background: @infoTint; border: 1px solid @infoBorder; }
QFrame[choiceTile="accent"] { background: @goldTint10; border: 1px solid @goldBorder; }
QFrame[choiceTile] QLabel { background: transparent; border: none; }
QFrame[choiceIcon="info"] { background: @infoTint; border-radius: 12px; }
QFrame[choiceIcon="accent"] { background: @goldTint; border-radius: 12px; }
QToolButton[accentIcon="true"] { color: @gold; }
QFrame[tone="info"] { background: @infoTint; border: 1px solid @infoBorder; border-radius: 14px; }
QFrame[tone="info"] QLabel { background: transparent; }
QFrame[addTile="true"] { background: @card; border: 1px solid @border; border-radius: 12px; }
QPushButton[addTile="true"] { background: @card; border: 1px solid @border; border-radius: 8px; padding: 0; }
QPushButton[addTile="true"]:hover { background: @goldTint; }
QToolButton[removeBadge="true"] { background: @error; color: #ffffff; border-radius: 11px; padding: 0; }
QLabel[spacePill] { border-radius: 9px; padding: 2px 8px; font-size: 11px; font-weight: 600; }
QLabel[spacePill="info"] { color: @info; background: @infoTint; border: 1px solid @infoBorder; }
QLabel[spacePill="accent"] { color: @gold; background: @goldTint; border: 1px solid @goldBorder; }
QLabel[spacePill="success"] { color: @success; background: @successTint; border: 1px solid @successBorder; }
QLabel[spacePill="warning"] { color: @warning; background: @warningTint; border: 1px solid @warningBorder; }
QLabel[spacePill="muted"] { color: @muted; background: @textTint; border: 1px solid @border; }
QPushButton[toggleChip] { border-radius: 14px; padding: 6px 12px; font-size: 12px; }
QPushButton[toggleChip="off"] { background: @card; color: @muted; border: 1px solid @border; font-weight: 400; }
QPushButton[toggleChip="on"] { background: @successTint; color: @success; border: 1px solid @success; }
QPushButton[toggleChip="accent"] { background: @goldTint; color: @gold; border: 1px solid @gold; }
QPushButton[toggleChip="error"] { background: @errorTint; color: @error; border: 1px solid @error; }
QPushButton[variant="whatsapp"] { background: #25D366; color: #ffffff; border: none; border-radius: 12px; }
QPushButton[variant="whatsapp"]:disabled { background: @textTint; color: @muted; }
QToolButton[photoSquare="true"] { background: @surface; color: @muted; border: 1px dashed @border; border-radius: 12px; }
QFrame[infoCard="true"] { background: @card; border: 1px solid @border; border-radius: 14px; }
QFrame[infoCard="true"] QLabel { background: transparent; }
QFrame[photoStrip="true"] { background: @surface; }
QFrame[captionBox="true"] { background: rgba(0, 0, 0, 138); border-radius: 8px; }
QFrame[captionBox="true"] QLabel { color: #ffffff; font-size: 13px; }
QWidget#photoViewer { background: #000000; }
QWidget#photoViewer QLabel#viewerTitle { color: rgba(255, 255, 255, 138); font-size: 14px; }
QWidget#photoViewer QToolButton { color: #ffffff; }
/* The table-ordering settings and figures. */
QLabel[reglages="caps"] { color: @muted; font-size: 12px; font-weight: 700; }
QLabel[reglages="muted"] { color: @muted; font-size: 13px; }
QLabel[reglages="small"] { color: @muted; font-size: 12px; }
QLabel[reglages="title"] { color: @text; font-size: 14px; font-weight: 700; }
QLabel[reglages="error"] { color: @error; font-size: 14px; }
QFrame[reglagesCard="true"] { background: @card; border: 1px solid @border; border-radius: 14px; }
QFrame[reglagesCard="true"] QLabel { background: transparent; }
QFrame[iconSquare="accent"] { background: @goldTint; border-radius: 10px; }
QFrame[iconSquare="info"] { background: @infoTint12; border-radius: 10px; }
QFrame[iconSquare="whatsapp"] { background: rgba(37, 211, 102, 38); border-radius: 10px; }
QPushButton[choiceChip] { background: @surface; color: @text; border: 1px solid @border; border-radius: 16px;
    padding: 6px 14px; font-size: 13px; font-weight: 700; }
QPushButton[choiceChip]:hover { background: @goldTint; }
QPushButton[choiceChip="accent"][selected="true"] { background: @gold; color: #ffffff; border: 1px solid @gold; }
QPushButton[choiceChip="info"][selected="true"] { background: @info; color: #ffffff; border: 1px solid @info; }
QPushButton[choiceChip="period"][selected="true"] { background: @gold; color: @bg; border: 1px solid @gold; }
QPushButton[saveButton="true"] { font-weight: 700; }
QLabel[kpi="value"] { font-size: 15px; font-weight: 900; }
QLabel[kpi="value"][kpiTone="success"] { color: @success; }
QLabel[kpi="value"][kpiTone="info"] { color: @info; }
QLabel[kpi="value"][kpiTone="accent"] { color: @gold; }
QLabel[kpi="label"] { color: @muted; font-size: 11px; }
QLabel[analytics="mode"] { color: @text; font-size: 14px; }
QLabel[analytics="modeFigures"] { color: @muted; font-size: 12px; }
QLabel[analytics="nom"] { color: @text; font-size: 14px; }
QLabel[analytics="qte"] { color: @text; font-size: 13px; font-weight: 700; }
QLabel[analytics="ca"] { color: @muted; font-size: 12px; }
QLabel[analytics="empty"] { color: @muted; font-size: 14px; }
QFrame[reglagesCard="true"] QLabel[rankBadge="true"] { background: @goldTint; color: @gold; border-radius: 13px; font-size: 12px;
    font-weight: 700; }
QFrame[stepBar="done"] { background: @gold; border-radius: 2px; }
QFrame[stepBar="todo"] { background: @border; border-radius: 2px; }
QLabel[stepLabel="current"] { color: @gold; font-size: 11px; font-weight: 800; }
QLabel[stepLabel="other"] { color: @muted; font-size: 11px; font-weight: 500; }
QPushButton[variant="dangerOutlined"] { background: transparent; color: @error; border: 1px solid @error; }
QLabel[priceLabel="true"] { color: @gold; font-weight: 800; }
QPushButton[fab="true"] { border-radius: 16px; padding: 12px 18px; }
/* The till's selling screen and its sheets (useSellingStyle). */
*[sellingStyle="true"] QFrame#_TicketBar { background: @surface; border: none; border-bottom: 1px solid @border; }
*[sellingStyle="true"] QScrollArea#ticketsScroll, *[sellingStyle="true"] QWidget#ticketsStrip { background: transparent; }
*[sellingStyle="true"] QPushButton[ticketTab] { border-radius: 10px; padding: 0; }
*[sellingStyle="true"] QPushButton[ticketTab="current"] { background: @sellGoldTint; border: 1px solid @gold; }
*[sellingStyle="true"] QPushButton[ticketTab="other"] { background: @card; border: 1px solid @border; }
*[sellingStyle="true"] QLabel[ticketTab="current"] { color: @gold; font-weight: 700; font-size: 13px; }
*[sellingStyle="true"] QLabel[ticketTab="other"] { color: @muted; font-weight: 700; font-size: 13px; }
*[sellingStyle="true"] QLabel#badge { border-radius: 8px; padding: 0 5px; font-size: 11px; font-weight: 700; }
*[sellingStyle="true"] QLabel#badge[ticketTab="current"] { background: @gold; color: @bg; }
*[sellingStyle="true"] QLabel#badge[ticketTab="other"] { background: @muted; color: @card; }
*[sellingStyle="true"] QToolButton#ajouterTicket { background: @sellGoldTint; color: @gold; border: 1px solid @sellGoldLine; border-radius: 8px; }
*[sellingStyle="true"] QPushButton[sellingTitle] { background: transparent; border: none; text-align: left; padding: 0; }
*[sellingStyle="true"] QLabel[sellingTitle="main"] { font-size: 16px; font-weight: 700; color: @text; }
*[sellingStyle="true"] QLabel[sellingTitle="sub"] { font-size: 12px; color: @muted; }
*[sellingStyle="true"] QFrame#offlineStrip { background: @error; }
*[sellingStyle="true"] QFrame#offlineStrip QLabel { color: #ffffff; font-size: 13px; }
*[sellingStyle="true"] QFrame#stockStrip, *[sellingStyle="true"] QFrame#importStrip { background: @sellWarningTint; border-bottom: 1px solid @sellWarningLine; }
*[sellingStyle="true"] QLabel#stockNonMisAJour, *[sellingStyle="true"] QLabel#importProduitsRefuse { color: @warning; font-size: 13px; font-weight: 600; }
*[sellingStyle="true"] QFrame#prixStrip { background: @sellGoldTint; border-bottom: 1px solid @sellGoldLine; }
*[sellingStyle="true"] QLabel#prixMisAJour { color: @text; font-size: 13px; font-weight: 600; }
*[sellingStyle="true"] QFrame#stockFaible { background: @sellWarningTint; border: 1px solid @sellWarningLine; border-radius: 8px; }
*[sellingStyle="true"] QLabel#stockFaibleTexte { color: @warning; font-size: 12px; font-weight: 600; }
*[sellingStyle="true"] QPushButton[catChip] { border-radius: 16px; padding: 6px 12px; font-size: 13px; }
*[sellingStyle="true"] QPushButton[catChip="off"] { background: @card; color: @text; border: 1px solid @border; font-weight: 400; }
*[sellingStyle="true"] QPushButton[catChip="on"] { background: @sellGoldTint; color: @gold; border: 1px solid @gold; font-weight: 700; }
*[sellingStyle="true"] QLabel[sellingTone="error"], *[sellingStyle="true"] QPushButton[sellingTone="error"] { color: @error; }
*[sellingStyle="true"] QFrame#_PanierPanel { background: @card; border: none; border-left: 1px solid @border; }
*[sellingStyle="true"] QFrame#_PanierBar { background: @card; border: none; border-top: 1px solid @border; }
*[sellingStyle="true"] QPushButton[panierRow] { background: transparent; border: none; border-radius: 8px; padding: 0; text-align: left; }
*[sellingStyle="true"] QPushButton[panierRow]:hover { background: @sellGoldTint; }
*[sellingStyle="true"] QLabel[panierTone="muted"] { color: @muted; font-size: 13px; }
*[sellingStyle="true"] QLabel[panierTone="gold"] { color: @gold; font-size: 13px; font-weight: 700; }
*[sellingStyle="true"] QLabel[panierTone="success"] { color: @success; font-size: 13px; font-weight: 700; }
*[sellingStyle="true"] QLabel[panierTone="strike"] { color: @error; font-size: 13px; }
*[sellingStyle="true"] QLabel[panierTone="strikeError"] { color: @error; font-size: 12px; }
*[sellingStyle="true"] QLabel[panierTone="net"] { color: @gold; font-size: 20px; font-weight: 800; }
*[sellingStyle="true"] QLabel[panierTone="barNet"] { color: @text; font-size: 18px; font-weight: 800; }
*[sellingStyle="true"] QLabel[panierTone="barNetSuccess"] { color: @success; font-size: 18px; font-weight: 800; }
*[sellingStyle="true"] QLabel[panierTone="successSmall"] { color: @success; font-size: 11px; }
*[sellingStyle="true"] QToolButton[panierDelete="true"] { background: @sellErrorTint; color: @error; border: none; border-radius: 12px; }
*[sellingStyle="true"] QPushButton[barChip] { border-radius: 12px; padding: 4px 10px; font-size: 12px; font-weight: 700; }
*[sellingStyle="true"] QPushButton[barChip="muted"] { background: transparent; color: @muted; border: 1px solid @border; }
*[sellingStyle="true"] QPushButton[barChip="success"] { background: @sellSuccessTint; color: @success; border: 1px solid @success; }
*[sellingStyle="true"] QPushButton[barChip="gold"] { background: @sellGoldTint; color: @gold; border: 1px solid @gold; }
*[sellingStyle="true"] QPushButton[barChip] QLabel { color: @muted; font-size: 12px; }
*[sellingStyle="true"] QPushButton[barChip="gold"] QLabel { color: @gold; }
*[sellingStyle="true"] QPushButton[menuRow] { background: transparent; border: none; border-radius: 10px; text-align: left; padding: 0; }
*[sellingStyle="true"] QPushButton[menuRow]:hover { background: @sellGoldTint; }
*[sellingStyle="true"] QLabel[menuRow="plain"] { color: @text; font-size: 14px; }
*[sellingStyle="true"] QLabel[menuRow="danger"] { color: @error; font-size: 14px; }
*[sellingStyle="true"] QLabel#fleche { color: @muted; }
*[sellingStyle="true"] QPushButton[ticketTab="current"] QLabel#fleche { color: @gold; }
)");
    // Longest names first, so that "@gold" does not eat "@goldTint".
    const std::pair<const char*, QColor> vars[] = {
        {"@appBarShadow", appBarShadow},
        {"@sellGoldTint", opacity(c.gold, 0.15f)},
        {"@sellGoldLine", opacity(c.gold, 0.40f)},
        {"@sellErrorTint", opacity(c.error, 0.10f)},
        {"@sellSuccessTint", opacity(c.success, 0.12f)},
        {"@sellWarningTint", opacity(c.warning, 0.12f)},
        {"@sellWarningLine", opacity(c.warning, 0.35f)},
        {"@pickerMuted", pickerMuted},
        {"@goldPressed", c.gold.darker(112)},
        {"@goldHover", c.gold.lighter(110)},
        {"@lightSurface", light.surface},
        {"@lightBorder", light.border},
        {"@lightMuted", light.textMuted},
        {"@lightText", light.textPrimary},
        {"@lightGold", light.gold},
        {"@goldBorder", withAlpha(c.gold, 0x4D)},
        {"@goldTint10", withAlpha(c.gold, 0x1A)},
        {"@goldTint", withAlpha(c.gold, 0x1F)},
        {"@successTint", withAlpha(c.success, 0x1F)},
        {"@successBorder", withAlpha(c.success, 0x4D)},
        {"@warningBorder", withAlpha(c.warning, 0x4D)},
        {"@warningTint", withAlpha(c.warning, 0x1F)},
        {"@infoBorder", withAlpha(c.info, 0x4D)},
        {"@infoTint12", withAlpha(c.info, 0x1F)},
        {"@infoTint", withAlpha(c.info, 0x12)},
        {"@errorLine", withAlpha(c.error, 0x4D)},
        {"@warnTint", withAlpha(c.warning, 0x0F)},
        {"@warnLine", withAlpha(c.warning, 0x4D)},
        {"@goldChip", withAlpha(c.gold, 0x26)},
        {"@success", c.success},
        {"@warning", c.warning},
        {"@info", c.info},
        {"@errorBorder", withAlpha(c.error, 0x59)},
        {"@errorTint", withAlpha(c.error, 0x1A)},
        {"@textTint", withAlpha(c.textPrimary, 0x14)},
        {"@surface", c.surface},
        {"@border", c.border},
        {"@muted", c.textMuted},
        {"@error", c.error},
        {"@card", c.card},
        {"@text", c.textPrimary},
        {"@gold", c.gold},
        {"@bg", c.background},
    };
    // What counts is that a name comes before any name it begins with: @goldTint10, then
    // @goldTint, then @gold. With @goldTint first, @goldTint10 would become rgba(255, 102, 0,
    // 31)10. Names that share no such beginning may stand in any order. Each pass replaces every
    // occurrence, and the colour text contains no @, so a later pass cannot alter an earlier
    // result.
    for (const auto& [name, colour] : vars)
        s.replace(QLatin1String(name), css(colour));
    return s;
}

// Fades to the theme when a duration is given, else applies it before returning. After a fade has
// started the call returns while the old colours still show, so code that reads the applied
// colours straight afterwards does not get the target yet.
void AppTheme::apply(const AppThemeData& theme, std::chrono::milliseconds duration) {
    if (!isWidgetApp())
        return;
    prepareApplication();
    // Registering fonts clears Qt's font cache, so it happens before the sheet makes widgets
    // measure their text. Calls after the first find the files already registered.
    AppFonts::loadTextFaces();
    // A fade needs colours at both ends. The first theme of a process is therefore applied at once
    // even with a duration, as is a theme that carries no colours and leaves the choice to the
    // global flag.
    if (duration.count() > 0 && g_applied && theme.colors) {
        transition()->run(*g_applied, theme, duration);
        return;
    }
    // A fade still running would otherwise go on ticking and paint its own target over the theme
    // set here.
    transition()->stop();
    applyNow(theme.colors, theme.dark);
}

// Gives a first screen its style and palette without the sheet or the font files. The application
// stays in this state until applyHeldStyleSheet or a normal apply sets the sheet, so rules such as
// rounded cards and text sizes are not in effect yet.
void AppTheme::applyHoldingStyleSheet(const AppThemeData& theme) {
    if (!isWidgetApp())
        return;
    prepareApplication();
    // A running fade must end first, because its next step would set a full sheet and cancel the
    // hold.
    transition()->stop();
    applyNow(theme.colors, theme.dark, true);
}

// Completes applyHoldingStyleSheet. It may be called without knowing whether a sheet is held: with
// none waiting, it only makes sure that the text faces are registered.
void AppTheme::applyHeldStyleSheet() {
    if (!isWidgetApp())
        return;
    AppFonts::loadTextFaces();
    if (!g_heldSheet)
        return;
    // The hold is cleared before the sheet is set, so a second call, even one made by a widget
    // reacting to the style change, finds nothing to do and the costly matching runs once.
    const bool dark = *std::exchange(g_heldSheet, std::nullopt);
    // The colours are read now and not at the time of the hold; g_applied still has them, since
    // each change to it through applyNow either renews the hold or clears it.
    qApp->setStyleSheet(AppTheme::styleSheet(colorsOrGlobal(g_applied), dark));
}

// Sets a property that the sheet selects on and makes the widget's look follow. A plain
// setProperty would store the value but leave a widget already styled with its old rules, as Qt
// does not match selectors again for a dynamic property.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
    // Matching the style sheet again is the dear part: an unchanged value needs none.
    if (widget->property(name) == value)
        return;
    // Stored before the polish calls, which read it. For a widget not yet shown this is all that
    // happens, so setting several properties while building a screen costs almost nothing.
    widget->setProperty(name, value);
    // Not polished yet: its first polish reads the new value.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Unpolishing drops what the style set up under the old value, and polishing then matches the
    // rules afresh. The reverse order would leave the widget without its styling.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Polishing does not promise a repaint, for instance when only a colour changed and the size
    // did not, so one is requested. It is queued, and several changes in a row end in one paint.
    widget->update();
}

// The number of the style picks its name, so the array must keep the order of the TextStyle
// enumerators: value 0 gives displayMedium, which the sheet draws at 28px. A new style needs an
// entry here, or the index would run past the end, and a rule in the sheet. Those rules are
// written for QLabel, so another kind of widget gets the property but no change in its text.
void setTextStyle(QWidget* widget, TextStyle style) {
    static const char* const names[] = {"displayMedium", "headlineSmall", "titleLarge", "titleSmall",
                                        "titleMedium",   "bodyLarge",     "bodyMedium", "bodyMuted",
                                        "bodySmall",     "sectionTitle"};
    setStyleProperty(widget, "textStyle", QString::fromLatin1(names[static_cast<int>(style)]));
}
