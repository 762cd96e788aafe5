#pragma once
#include <QString>

namespace velmora {

// Input quoted in a message (a stored value, a line of a file) in double quotes,
// cut to its first 200 characters with its whole length said when it is longer:
// a 50 MB value must not be copied into the error log.
inline constexpr qsizetype kQuotedInputLimit = 200;

inline QString quotedInput(const QString& text) {
    if (text.size() <= kQuotedInputLimit) return QLatin1Char('"') + text + QLatin1Char('"');
    return QLatin1Char('"') + text.left(kQuotedInputLimit) + QStringLiteral("\"... (%1 characters in all)").arg(text.size());
}

}  // namespace velmora
