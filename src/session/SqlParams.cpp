/*
 * Scans statement text one character at a time. String literals, quoted identifiers and both
 * comment forms are copied unchanged, and each ":NAME" outside them is handed to a callback.
 * ParseNamedParams and ReplaceNamedParams share the scanner and differ only in what their callback
 * writes in place of the parameter.
 */
#include "SqlParams.h"

#include <functional>

namespace {

bool IsNameChar(QChar c)
{
    // Only ASCII letters, digits, "_" and "$", so ":1" is a parameter named "1".
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
        || c == '$';
}

// Copies a quoted run (string literal or quoted identifier) starting at i;
// a doubled quote stands for itself. Returns the index after the run.
int CopyQuoted(const QString& text, int i, QString& out)
{
    // The opening character (' or ") decides which quote closes the run.
    const QChar quote = text[i];
    const int n = text.size();
    out += text[i++];
    while (i < n) {
        out += text[i];
        if (text[i] == quote) {
            // A doubled quote does not end the run: 'it''s' stays one literal.
            if (i + 1 < n && text[i + 1] == quote) {
                out += text[++i];
            } else {
                return i + 1;
            }
        }
        ++i;
    }
    // An unclosed quote runs to the end of the text.
    return i;
}

// Copies the text, letting onParam write what stands for each named
// parameter found outside literals, quoted identifiers and comments.
void ScanNamedParams(const QString& text, QString& out, const std::function<void(const QString&)>& onParam)
{
    out.reserve(text.size());
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == '\'' || c == '"') {
            i = CopyQuoted(text, i, out);
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int end = text.indexOf("*/", i + 2);
            // An unclosed block comment is copied to the end of the text.
            const int stop = end < 0 ? n : end + 2;
            out += QStringView(text).mid(i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            int stop = i;
            // The line break itself is not part of the comment and is copied by the last branch.
            while (stop < n && text[stop] != '\n' && text[stop] != '\r')
                ++stop;
            out += QStringView(text).mid(i, stop - i);
            i = stop;
        } else if (c == ':' && i + 1 < n && IsNameChar(text[i + 1])) {
            int stop = i + 1;
            while (stop < n && IsNameChar(text[stop]))
                ++stop;
            onParam(text.mid(i + 1, stop - i - 1));
            i = stop;
        } else {
            out += c;
            ++i;
        }
    }
}

}  // namespace

TParsedSql ParseNamedParams(const QString& text)
{
    TParsedSql result;
    ScanNamedParams(text, result.Sql, [&result](const QString& name) {
        // Each occurrence adds its own entry, so a repeated name appears once per "?". For
        // example, "where A = :X or B = :X" gives "where A = ? or B = ?" with Positions ["X",
        // "X"].
        result.Positions << name;
        result.Sql += '?';
    });
    return result;
}

QString ReplaceNamedParams(const QString& text, const std::function<QString(const QString&)>& replacement)
{
    QString out;
    ScanNamedParams(text, out, [&](const QString& name) { out += replacement(name); });
    return out;
}
