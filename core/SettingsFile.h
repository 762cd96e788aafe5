#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velmora {

// The settings file as lines: sections, key=value lines, comments, blank lines
// and lines that are not understood. Values are read from the lines that are
// sound; writing changes only the value part of the lines it sets and adds
// missing keys at the end of their section, so comments, unknown keys and lines
// it does not understand stay as they were, in their place, byte for byte.
// The syntax is the INI form the desktop's settings library reads and writes
// ("[Section]", "key=value", quoted values with backslash escapes, ";" and "#"
// comments), so other readers of the file still read it.
class SettingsFile {
public:
    struct Problem {
        int line;      // 1-based
        QString what;  // what was wrong with it
    };

    static SettingsFile parse(const QByteArray& bytes);

    // The value of `key` in `section` (the last such line counts), or nothing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Sets the value; a line that already says so is left untouched.
    void setValue(const QString& section, const QString& key, const QString& value);
    QByteArray bytes() const;
    const std::vector<Problem>& problems() const { return m_problems; }

    // How a value is written after "key=": plain when it can be, else quoted.
    static QByteArray encodeValue(const QString& value);

private:
    enum class Kind { Blank, Comment, Section, Key, Unknown };
    struct Line {
        QByteArray raw;  // the line without its line end
        QByteArray end;  // "\n", "\r\n" or "" for a last line without one
        Kind kind = Kind::Unknown;
        QString section;  // the section the line belongs to (its name for a header)
        QString key;
        QString value;
        qsizetype valueStart = 0;  // where the value begins in `raw` (after '=')
    };
    QByteArray lineEnd() const;

    std::vector<Line> m_lines;
    std::vector<Problem> m_problems;
};

}  // namespace velmora
