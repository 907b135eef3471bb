/*
 * Gives a widget the looks of the cash-in screens, and its children too, since Qt applies a style
 * sheet to all descendants. followCashinStyle() hands followPalette() a function that turns a set
 * of colours into style text; the rules are written with @ names, and pos_selling::withPalette()
 * receives them with the colours before the text is returned. Widgets pick a rule through string
 * properties, so a property value spelt differently here and in a sheet raises no error: the rule
 * simply does not match.
 */
#include "features/pos/cashin/cashin_style.h"

#include "features/pos/selling/selling_style.h"
#include "ui/kit/palette_style.h"

using namespace Qt::StringLiterals;

namespace cashin {

// The sheets call this at the start of their constructor, before any child exists. That works
// because a child added later still falls under the style sheet of its ancestor, so one call on
// the root is enough.
void followCashinStyle(QWidget* widget) {
    // The function captures nothing and builds the text from the colours it is given, so it can
    // run again for another palette without depending on the widget's state.
    followPalette(widget, [](const AppColorsData& c) {
        // A rule with two property selectors is more specific than one with a single selector, so
        // it states only what differs: a chip with on="gold" changes colours and weight but keeps
        // the 16px radius and the padding of the plain chip.
        const QString s = uR"(
QPushButton[cashin="chip"] { border-radius: 16px; padding: 6px 12px; font-size: 13px; background: @card; color: @text; border: 1px solid @border; }
QPushButton[cashin="chip"][on="gold"] { background: @goldTint; color: @gold; border: 1px solid @gold; font-weight: 700; }
QPushButton[cashin="chip"][on="info"] { background: @infoTint; color: @info; border: 1px solid @info; font-weight: 700; }
QFrame[cashin="fixedBox"] { border-radius: 12px; border: 1px solid @border; background: @surface; }
QFrame[cashin="fixedBox"][on="true"] { border: 1px solid @gold; background: @goldCart; }
QFrame[cashin="fixedBox"] QLineEdit { border: none; background: transparent; }
QFrame[cashin="preview"] { border-radius: 10px; background: @successTint; border: 1px solid @successLine; }
QLabel[tone="success"] { color: @success; font-weight: 700; }
QLabel[tone="error"] { color: @error; }
QLabel[tone="errorBold"] { color: @error; font-weight: 700; }
QLabel[tone="warning"] { color: @warning; font-weight: 700; }
QLabel[tone="text"] { color: @text; font-weight: 700; }
QLabel[tone="body"] { color: @text; font-size: 14px; }
QLabel[tone="muted"] { color: @muted; font-size: 13px; }
QLabel[tone="mutedSmall"] { color: @muted; font-size: 11px; }
QLabel[tone="gold"] { color: @gold; font-weight: 700; }
QLabel[tone="strike"] { color: @error; font-size: 12px; }
QLabel[tone="heading"] { color: @text; font-size: 16px; font-weight: 800; }
QLabel[pinDot="on"] { color: @gold; font-size: 22px; }
QLabel[pinDot="off"] { color: @border; font-size: 22px; }
QPushButton[pinKey="action"] { color: @error; }
QPushButton[cashin="gold"] { background: @gold; color: #ffffff; border: none; border-radius: 12px; font-weight: 700; font-size: 14px; }
QPushButton[cashin="gold"]:disabled { background: @border; color: @muted; }
QPushButton[cashin="success"] { background: @success; color: #ffffff; border: none; border-radius: 12px; font-weight: 700; font-size: 14px; }
QPushButton[cashin="success"]:disabled { background: @border; color: @muted; }
QPushButton[cashin="whatsapp"] { background: @whatsapp; color: #ffffff; border: none; border-radius: 10px; font-weight: 700; padding: 6px 14px; }
QPushButton[cashin="whatsapp"]:disabled { background: @border; }
QPushButton[cashin="whatsappText"] { color: @whatsapp; background: transparent; border: none; font-weight: 700; padding: 4px 8px; }
QPushButton[cashin="mode"] { border-radius: 12px; border: 1px solid @border; background: @surface; text-align: left; padding: 10px 12px; color: @text; font-size: 14px; }
QPushButton[cashin="mode"][on="true"] { border: 1px solid @gold; background: @goldCart; color: @gold; font-weight: 700; }
QPushButton[cashin="textInfo"] { color: @info; background: transparent; border: none; font-weight: 600; }
QPushButton[cashin="textGold"] { color: @gold; background: transparent; border: none; font-weight: 700; }
QPushButton[cashin="textError"] { color: @error; background: transparent; border: none; font-weight: 600; }
QPushButton[cashin="tile"] { border-radius: 12px; border: 1px solid @border; background: @surface; color: @text; font-weight: 700; padding: 12px; text-align: left; }
QFrame[cashin="box"] { border-radius: 12px; border: 1px solid @border; background: transparent; }
QFrame[cashin="mixBox"] { border-radius: 12px; border: 1px solid @successLine; background: @successTint; }
QFrame[cashin="discountChip"] { border-radius: 10px; background: @successTint; }
QFrame[cashin="banner"] { border-radius: 12px; background: @successTint; border: 1px solid @successLine; }
QFrame[cashin="ticketCard"] { border-radius: 16px; background: @card; border: 1px solid @goldThin; }
QLabel[cashin="qr"] { background: #ffffff; border-radius: 8px; padding: 4px; }
QLineEdit[cashin="amount"] { background: @surface; border: 1px solid @border; border-radius: 10px; padding: 6px 8px; }
QLineEdit[cashin="amount"]:focus { border: 2px solid @gold; }
)"_s;
        // Some names begin with another one, such as @goldTint and @gold or @successLine and
        // @success, so a name has to be matched whole when its colour is put in.
        return pos_selling::withPalette(s, c);
    });
}

} // namespace cashin
