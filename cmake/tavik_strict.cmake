# The compile definitions every application source is built with: no implicit
# conversions from ASCII or byte arrays, no narrowing in connect, QStringBuilder.
# The fuzz targets (fuzz/) build their sources with the same.
add_library(tavik_strict INTERFACE)
target_compile_definitions(tavik_strict INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER QT_NO_URL_CAST_FROM_STRING
    QT_NO_FOREACH QT_DISABLE_DEPRECATED_BEFORE=0x060400)
