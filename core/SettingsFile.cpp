#include "core/SettingsFile.h"

#include "core/files/QuotedInput.h"
#include "core/files/TextCodec.h"

namespace velmora {

namespace {

const QString kGeneral = QStringLiteral("General");

// A value as the settings library writes it: surrounding blanks dropped, a
// quoted part taken without its quotes, backslash escapes resolved.
QString decodeValue(const QString& text) {
    const QString t = text.trimmed();
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < t.size()) {
            const QChar n = t.at(++i);
            switch (n.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case '0': out += QChar(0); break;
            default: out += n; break;
            }
            continue;
        }
        out += c;
    }
    return out;
}

bool needsQuotes(const QString& v) {
    if (v.isEmpty()) return false;
    if (v.front().isSpace() || v.back().isSpace()) return true;
    for (QChar c : v) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == '"' || u == '\\' || u == ',' || u == ';' || u == '#' || u == '=') return true;
    }
    return false;
}

}  // namespace

QByteArray SettingsFile::encodeValue(const QString& value) {
    if (!needsQuotes(value)) return value.toUtf8();
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        // A raw NUL would make the whole line unreadable on the next start.
        case 0: out += QStringLiteral("\\0"); break;
        default: out += c; break;
        }
    }
    out += QLatin1Char('"');
    return out.toUtf8();
}

SettingsFile SettingsFile::parse(const QByteArray& bytes) {
    SettingsFile f;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        f.m_problems.push_back({1, QStringLiteral("the file is UTF-16 text; only UTF-8 is read")});
    QString section = kGeneral;
    qsizetype pos = 0;
    int number = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.raw = bytes.mid(pos);
            pos = bytes.size();
        } else {
            line.raw = bytes.mid(pos, nl - pos);
            line.end = "\n";
            pos = nl + 1;
        }
        if (line.raw.endsWith('\r')) {
            line.raw.chop(1);
            line.end.prepend('\r');
        }
        ++number;
        QByteArrayView body = line.raw;
        if (number == 1) body = withoutByteOrderMark(body);
        const qsizetype bomLength = line.raw.size() - body.size();
        line.section = section;
        auto unknown = [&](const QString& what) {
            line.kind = Kind::Unknown;
            f.m_problems.push_back({number, what + QStringLiteral(": ") + quotedInput(decodeText(body.toByteArray()).text)});
        };
        if (body.contains('\0')) {
            unknown(QStringLiteral("it holds NUL bytes (UTF-16 or binary data)"));
        } else if (!isValidUtf8(body.data(), body.size())) {
            unknown(QStringLiteral("it is not UTF-8 text"));
        } else {
            const QString text = QString::fromUtf8(body);
            const QString t = text.trimmed();
            if (t.isEmpty()) {
                line.kind = Kind::Blank;
            } else if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
                line.kind = Kind::Comment;
            } else if (t.startsWith(QLatin1Char('['))) {
                if (t.endsWith(QLatin1Char(']')) && t.size() > 2) {
                    line.kind = Kind::Section;
                    section = t.mid(1, t.size() - 2).trimmed();
                    line.section = section;
                } else {
                    unknown(QStringLiteral("it is not a [section] line"));
                }
            } else if (const qsizetype eq = text.indexOf(QLatin1Char('=')); eq > 0 && !text.left(eq).trimmed().isEmpty()) {
                line.kind = Kind::Key;
                line.key = text.left(eq).trimmed();
                line.value = decodeValue(text.mid(eq + 1));
                // Counted in the line's own bytes: the decoder drops a byte order
                // mark at the start of any line, so the text can be shorter than
                // the bytes it came from ('=' is one byte in UTF-8 and in no other
                // character's bytes).
                line.valueStart = bomLength + body.indexOf('=') + 1;
            } else {
                unknown(QStringLiteral("it is not a key=value line"));
            }
        }
        f.m_lines.push_back(std::move(line));
    }
    return f;
}

std::optional<QString> SettingsFile::value(const QString& section, const QString& key) const {
    std::optional<QString> found;
    for (const Line& l : m_lines)
        if (l.kind == Kind::Key && l.section == section && l.key == key) found = l.value;
    return found;
}

QByteArray SettingsFile::lineEnd() const {
    // New lines follow the file's own line ends. A CR alone (a last line ending
    // in CR) ends no line for any reader, so it is not copied.
    for (const Line& l : m_lines)
        if (l.end.endsWith('\n')) return l.end;
    return "\n";
}

void SettingsFile::setValue(const QString& section, const QString& key, const QString& value) {
    // A value that already reads as set changes no byte, even where a hand-edited
    // file holds the key twice and an earlier line (never read) says otherwise.
    if (this->value(section, key) == value) return;
    const QByteArray encoded = encodeValue(value);
    bool present = false;
    for (Line& l : m_lines) {
        if (l.kind != Kind::Key || l.section != section || l.key != key) continue;
        present = true;
        if (l.value == value) continue;
        l.raw = l.raw.left(l.valueStart) + encoded;
        l.value = value;
    }
    if (present) return;

    Line added;
    added.kind = Kind::Key;
    added.section = section;
    added.key = key;
    added.value = value;
    added.raw = key.toUtf8() + '=';
    added.valueStart = added.raw.size();
    added.raw += encoded;
    added.end = lineEnd();
    // After the last line of the section that is not blank.
    qsizetype insertAt = -1;
    bool inSection = section == kGeneral;
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        const Line& l = m_lines[size_t(i)];
        if (l.kind == Kind::Section) inSection = l.section == section;
        if (inSection && l.kind != Kind::Blank) insertAt = i + 1;
    }
    if (insertAt >= 0) {
        // A last line without a line end (or with a CR alone) gets one before
        // anything follows it.
        if (!m_lines[size_t(insertAt - 1)].end.endsWith('\n')) m_lines[size_t(insertAt - 1)].end = lineEnd();
        m_lines.insert(m_lines.begin() + insertAt, std::move(added));
        return;
    }
    // A new section at the end, a blank line before it as the settings library writes.
    if (!m_lines.empty()) {
        if (!m_lines.back().end.endsWith('\n')) m_lines.back().end = lineEnd();
        Line blank;
        blank.kind = Kind::Blank;
        blank.end = lineEnd();
        m_lines.push_back(blank);
    }
    if (section != kGeneral || !m_lines.empty()) {
        Line header;
        header.kind = Kind::Section;
        header.section = section;
        header.raw = '[' + section.toUtf8() + ']';
        header.end = lineEnd();
        m_lines.push_back(std::move(header));
    }
    m_lines.push_back(std::move(added));
}

QByteArray SettingsFile::bytes() const {
    QByteArray out;
    for (const Line& l : m_lines) out += l.raw + l.end;
    return out;
}

}  // namespace velmora
