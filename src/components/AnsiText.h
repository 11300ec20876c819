#pragma once
// The 8-bit code page of the value boxes' character slot (Western European, cp1252): typed keys
// are stored in it and shown back from it. A character the code page lacks becomes '?'.

#include <QString>
#include <QStringView>

char AnsiFromWide(char16_t character);
char16_t WideFromAnsi(char character);
// The text as it comes back from a trip through the code page.
QString AnsiRoundTrip(QStringView text);
