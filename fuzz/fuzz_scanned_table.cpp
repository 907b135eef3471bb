// The reading of a scanned table code (a menu link or a bare token): a token,
// when there is one, is never empty; from a link it is what follows the first
// "/menu/", without query, fragment or a final "/"; a bare one is the whole
// code, trimmed, with no "/" and not a till's "TAVIK_TABLE_" code.
#include "features/commande_table/tables/menu_scan_screen.h"
#include "fuzz_check.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString code = fuzzText(data, size);
    const std::optional<QString> token = MenuScanScreen::_extractToken(code);
    if (!token)
        return 0;
    fuzzCheck(!token->isEmpty(), "an empty token");
    const QString text = code.trimmed();
    const qsizetype at = text.indexOf(u"/menu/"_s);
    if (at >= 0) {
        fuzzCheck(!token->contains(u'?') && !token->contains(u'#'), "a query or fragment in the token");
        fuzzCheck(text.mid(at + 6).startsWith(*token), "a token that is not what follows /menu/");
    } else {
        fuzzCheck(*token == text, "a bare token that is not the trimmed code");
        fuzzCheck(!token->contains(u'/') && !token->startsWith(u"TAVIK_TABLE_"_s),
                  "a link or a till code taken");
    }
    return 0;
}
