/*
 * Turns a picture into the texts of its valid QR codes; a null picture gives an empty list.
 */
#include "platform/scanner/frame_decoder.h"

#include "platform/scanner/zxing_read.h"

namespace frame_decoder {

QStringList decode(const QImage& picture) {
    if (picture.isNull())
        return {};
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view points into the pixels of grey, which must outlive it. Rows are padded to 4 bytes,
    // so a width of 641 has a stride of 644.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    QStringList codes;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            codes << QString::fromStdString(result.text());
    return codes;
}

} // namespace frame_decoder
