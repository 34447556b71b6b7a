/*
 * Reads and edits INI files line by line. Every call loads the whole file into a list of lines,
 * each keeping its own line end, and finds sections and keys by scanning that list. A write edits
 * the list and saves all of it again. Lines that are not touched, including comments, blank lines
 * and their CR/LF ends, are written back unchanged. Only the first section with a given name is
 * searched, so keys in a later section of the same name are neither read nor changed.
 */
#include "config/IniFile.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"

#include <QFile>
#include <QFileInfo>

namespace contivo {
namespace {

struct Line {
    QString text; // without its line end
    QString eol; // "\r\n", "\n" or empty on an unterminated last line
};

// A file that cannot be opened gives no lines, so reads return their defaults and the first write
// creates the file.
QList<Line> loadLines(const QString& path)
{
    QList<Line> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QString text = cp1252::decode(file.readAll());
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        if (nl < 0) {
            lines.append({ text.mid(start), QString() });
            break;
        }
        // Only a CR right before the LF counts as part of the line end; "a\r\nb" gives ("a",
        // "\r\n") and then ("b", "") with no end.
        const bool cr = nl > start && text[nl - 1] == QLatin1Char('\r');
        lines.append({ text.mid(start, nl - start - (cr ? 1 : 0)),
            cr ? QStringLiteral("\r\n") : QStringLiteral("\n") });
        start = nl + 1;
    }
    return lines;
}

void saveLines(const QString& path, const QList<Line>& lines)
{
    QString text;
    for (const Line& l : lines)
        text += l.text + l.eol;
    writeFileAtomically(path, cp1252::encode(text));
}

// A line is a section header when its trimmed text starts with '['. Without a ']' the name is the
// rest of the line, so "[ Main" names "Main".
bool isSectionLine(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    if (name) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    }
    return true;
}

bool isCommentLine(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

/// Splits a key line; false for lines that hold no key.
bool splitKeyLine(const QString& line, QString& key, QString& value)
{
    if (isCommentLine(line))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    // The key is the text before the first '=', trimmed. The value keeps its blanks and quotes
    // here and is cleaned only on read: ' Name = "a b" ' gives key "Name" and raw value ' "a b" ',
    // which reads back as "a b".
    key = line.left(eq).trimmed();
    if (key.isEmpty())
        return false;
    value = line.mid(eq + 1);
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString cleanValue(const QString& raw)
{
    QString v = raw.trimmed();
    // Only one pair of quotes is removed, and only when the same kind opens and closes the value;
    // a lone '"' stays as it is.
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q)
            v = v.mid(1, v.size() - 2);
    }
    if (v.size() > IniFile::kMaxValueLength)
        v.truncate(IniFile::kMaxValueLength);
    return v;
}

/// Index range [first, end) of the lines of the first section with that name; first = -1 when absent.
/// end stops after the last key or other non-blank line of the section.
struct SectionRange {
    qsizetype header = -1;
    qsizetype end = -1; // one past the last non-blank line of the section
};

// Once a header has matched, the next header of any name ends the search. Blank lines at the
// section's tail stay outside end, so a new key goes after the last non-blank line and before
// those blanks.
SectionRange findSection(const QList<Line>& lines, const QString& section)
{
    SectionRange r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSectionLine(lines[i].text, &name))
            continue;
        if (r.header >= 0)
            break;
        if (sameName(name, section)) {
            r.header = i;
            r.end = i + 1;
            for (qsizetype j = i + 1; j < lines.size() && !isSectionLine(lines[j].text); ++j)
                if (!lines[j].text.trimmed().isEmpty())
                    r.end = j + 1;
        }
    }
    return r;
}

qsizetype findKey(const QList<Line>& lines, const SectionRange& r, const QString& key)
{
    if (r.header < 0)
        return -1;
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        QString k, v;
        if (splitKeyLine(lines[i].text, k, v) && sameName(k, key))
            return i;
    }
    return -1;
}

// New lines copy the first line end found in the file, or CRLF when the file has none.
QString lineEndOf(const QList<Line>& lines)
{
    for (const Line& l : lines)
        if (!l.eol.isEmpty())
            return l.eol;
    return QStringLiteral("\r\n");
}

// Each entry is applied to the list as already changed by earlier entries, so a section or key
// added by one entry is found by the next.
void applyWrite(QList<Line>& lines, const IniFile::Entry& e)
{
    const QString eol = lineEndOf(lines);
    const QString text = e.key + QLatin1Char('=') + e.value;
    const SectionRange r = findSection(lines, e.section);
    const qsizetype at = findKey(lines, r, e.key);
    // An existing key keeps its place, but its line is rebuilt from the entry, so the key's case
    // comes from the entry and any spacing or quotes around the old value are replaced.
    if (at >= 0) {
        lines[at].text = text;
        return;
    }
    // An unterminated last line gets a line end first, so the new line does not run on from it.
    if (!lines.isEmpty() && lines.back().eol.isEmpty())
        lines.back().eol = eol;
    if (r.header >= 0) {
        lines.insert(r.end, Line { text, eol });
        return;
    }
    lines.append({ QLatin1Char('[') + e.section + QLatin1Char(']'), eol });
    lines.append({ text, eol });
}

}

bool IniFile::exists() const
{
    return QFileInfo::exists(m_path);
}

// Values are stored as given but read back through cleanValue, so a value written with surrounding
// blanks or enclosing quotes reads back without them.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const QList<Line> lines = loadLines(m_path);
    const qsizetype at = findKey(lines, findSection(lines, section), key);
    if (at < 0)
        return def;
    QString k, v;
    splitKeyLine(lines[at].text, k, v);
    return cleanValue(v);
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const QList<Line> lines = loadLines(m_path);
    return findKey(lines, findSection(lines, section), key) >= 0;
}

// Every header line is listed, including repeated names, although only the first of each name is
// read.
QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& l : loadLines(m_path)) {
        QString name;
        if (isSectionLine(l.text, &name))
            out << name;
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    const QList<Line> lines = loadLines(m_path);
    const SectionRange r = findSection(lines, section);
    QStringList out;
    if (r.header < 0)
        return out;
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        QString k, v;
        if (splitKeyLine(lines[i].text, k, v))
            out << k;
    }
    return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    writeStrings({ Entry { section, key, value } });
}

void IniFile::writeStrings(const QList<Entry>& entries)
{
    QList<Line> lines = loadLines(m_path);
    for (const Entry& e : entries)
        applyWrite(lines, e);
    saveLines(m_path, lines);
}

// The file is rewritten only when the key exists; the section header stays even if the section
// becomes empty.
void IniFile::deleteKey(const QString& section, const QString& key)
{
    QList<Line> lines = loadLines(m_path);
    const qsizetype at = findKey(lines, findSection(lines, section), key);
    if (at < 0)
        return;
    lines.removeAt(at);
    saveLines(m_path, lines);
}

}
