// The reading of a scanned code, apart from the screen: the fuzz target of
// scanned codes builds it alone.
#include "features/commande_table/tables/menu_scan_screen.h"

using namespace Qt::StringLiterals;

std::optional<QString> MenuScanScreen::_extractToken(const QString& code) {
    const QString text = code.trimmed();
    const qsizetype at = text.indexOf(u"/menu/"_s);
    if (at >= 0) {
        QString token = text.mid(at + 6);
        token = token.left(token.indexOf(u'?'));
        token = token.left(token.indexOf(u'#'));
        if (token.endsWith(u'/'))
            token.chop(1);
        if (token.isEmpty())
            return std::nullopt;
        return token;
    }
    if (text.startsWith(u"TAVIK_TABLE_"_s) || text.contains(u'/') || text.isEmpty())
        return std::nullopt;
    return text;
}
