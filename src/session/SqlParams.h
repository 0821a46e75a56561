#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// A statement text with its named parameters (":NAME", the name may be
// digits) replaced by positional markers.
struct TParsedSql {
    QString Sql;            // the text with "?" in place of each parameter
    QStringList Positions;  // the parameter name of each "?", in order
};

// Finds the named parameters outside string literals, quoted identifiers and
// comments ("/* ... */", "-- ..." to the end of the line).
TParsedSql ParseNamedParams(const QString& text);

// The text with each named parameter replaced by what replacement gives for
// its name; literals, quoted identifiers and comments stay as they are.
QString ReplaceNamedParams(const QString& text, const std::function<QString(const QString&)>& replacement);
