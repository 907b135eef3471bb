// The guides' HTML renderer on any text: no report, no endless match, and
// always at least one block, each with its spans.
#include "features/academie/html_render.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<GuideBlock> blocks = _HtmlRender::render(fuzzText(data, size));
    fuzzCheck(!blocks.isEmpty(), "no block");
    for (const GuideBlock& block : blocks)
        fuzzCheck(!block.spans.isEmpty(), "a block without spans");
    return 0;
}
