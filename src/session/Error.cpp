#include "Error.h"

#include <ibase.h>
#include <utility>

namespace {

bool IsLockConflict(long gdsCode)
{
    return gdsCode == isc_lock_conflict || gdsCode == isc_deadlock || gdsCode == isc_update_conflict;
}

bool IsConnectionLoss(long gdsCode)
{
    switch (gdsCode) {
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_conn_lost:
    case isc_lost_db_connection:
    case isc_att_shutdown:
        return true;
    default:
        return false;
    }
}

// The server's text alone ("lock conflict on no wait transaction", "Error
// reading data from the connection") does not tell the user what happened:
// these failures get a sentence of their own before it.
QString WithLead(QString message, long gdsCode)
{
    QString lead;
    if (IsLockConflict(gdsCode))
        lead = "Эту запись сейчас изменяет другой пользователь. Дождитесь, пока он сохранит или отменит "
               "свои изменения, и повторите.";
    else if (IsConnectionLoss(gdsCode))
        lead = "Нет связи с сервером базы данных: сервер недоступен или соединение с ним прервано.";
    if (lead.isEmpty() || message.contains(lead))
        return message;
    return lead + "\n\n" + message;
}

}  // namespace

Error::Error(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

Error::Error(QString message, QString sqlState, long gdsCode, QString sql)
    : FMessage(WithLead(std::move(message), gdsCode)), FSqlState(std::move(sqlState)), FGdsCode(gdsCode),
      FSql(std::move(sql)), FUtf8(FMessage.toUtf8()) {}

bool Error::ConnectionLost() const { return IsConnectionLoss(FGdsCode); }
