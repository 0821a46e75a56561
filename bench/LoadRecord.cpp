/*
 * Converts save records to and from tab-separated log lines, names conflicts by refusal message,
 * renders field values as comparable text and reads the wall clock in ns. ToLine writes ten fixed
 * columns and then one field=value column per value. FromLine reads them back, escaping and
 * unescaping backslashes, tabs and line breaks so that a value never splits a column or a line.
 */
#include "LoadRecord.h"

#include "Error.h"
#include "Obj.h"

#include <QDate>

#include <ctime>

namespace {

// Indexed by TConflict's integer value, so the order here must follow the enum's order.
const char* const Names[] = {"", "lost-update-refused", "lost-update-saved-over", "locked", "required", "deleted",
                             "other"};

QString Escaped(QString s)
{
    // Backslashes are doubled first so that the backslashes added for tabs and line breaks are not
    // doubled again. A tab in "a<tab>b" becomes a backslash followed by t.
    return s.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
}

QString Unescaped(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // A lone backslash at the end is kept as it stands.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar c = s[++i];
        // A backslash before any other character yields that character, so a doubled backslash
        // gives one.
        out += c == 't' ? QChar('\t') : c == 'n' ? QChar('\n') : c == 'r' ? QChar('\r') : c;
    }
    return out;
}

}  // namespace

QString ConflictName(TConflict c) { return Names[int(c)]; }

TConflict ConflictOf(const QString& message)
{
    if (message.startsWith("Эту запись сейчас изменяет другой пользователь"))
        return TConflict::Locked;
    if (message.contains("должно быть заполнено"))
        return TConflict::Required;
    if (message.contains("не найдена: она удалена"))
        return TConflict::Deleted;
    return TConflict::Other;
}

QString TSaveRecord::ToLine() const
{
    QStringList cols{Acknowledged ? "ack" : "refused", QString::number(User), Action, QString::number(Start),
                     QString::number(End), Table, QString::number(Key), Inserted ? "insert" : "update",
                     ConflictName(Conflict), Escaped(Message)};
    for (const auto& [field, value] : Values)
        cols << field + "=" + Escaped(value);
    return cols.join('\t');
}

TSaveRecord TSaveRecord::FromLine(const QString& line)
{
    const QStringList cols = line.split('\t');
    // A line is rejected if it has fewer than ten columns or does not start with ack or refused.
    if (cols.size() < 10 || (cols[0] != "ack" && cols[0] != "refused"))
        throw Error("a log line the bench cannot read: " + line.left(200));
    TSaveRecord r;
    r.Acknowledged = cols[0] == "ack";
    r.User = cols[1].toInt();
    r.Action = cols[2];
    r.Start = cols[3].toLongLong();
    r.End = cols[4].toLongLong();
    r.Table = cols[5];
    r.Key = cols[6].toInt();
    r.Inserted = cols[7] == "insert";
    // A conflict name not in Names reads back as Other.
    r.Conflict = TConflict::Other;
    for (int i = 0; i < int(std::size(Names)); ++i)
        if (cols[8] == Names[i])
            r.Conflict = TConflict(i);
    r.Message = Unescaped(cols[9]);
    for (int i = 10; i < cols.size(); ++i) {
        // The split is at the first "=", so "ORD_NOTE==abc" gives the field ORD_NOTE and the value
        // "=abc".
        const int eq = cols[i].indexOf('=');
        r.Values.append({cols[i].left(eq), Unescaped(cols[i].mid(eq + 1))});
    }
    return r;
}

QString ValueText(const TFld* fld, const Variant& v)
{
    if (v.IsUnassignedOrNull())
        return "-";
    switch (fld->FldType) {
    case ftString: {
        const QString text = v.AsString();
        // An empty text gives "-", the same as NULL, so the two compare equal.
        return text.isEmpty() ? "-" : "=" + text;
    }
    case ftNum134:
    case ftNum143:
    // The currency's integer form is written, so 12.5 gives "=125000".
    case ftNum152: return "=" + QString::number(v.AsCurrency());
    case ftDate: return "=" + v.AsDate().toString(Qt::ISODate);
    case ftBoolean: return v.AsBoolean() ? "=1" : "=0";
    case ftPK:
    case ftFK:
    case ftInteger: return "=" + QString::number(v.AsInt64());
    }
    return "=" + v.AsString();
}

qint64 NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // tv_sec is widened to qint64 before the multiplication so that it cannot overflow.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
