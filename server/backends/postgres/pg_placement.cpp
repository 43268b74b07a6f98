/*
 * Moves a session between primary and standby by opening a new connection, replaying the session's
 * settings on it and only then replacing the old one. Place decides whether to move, Move carries
 * it out and Replay issues the settings.
 */
#include "backends/postgres/pg_placement.h"

#include <vector>

#include "backends/postgres/pg_errors.h"

namespace vordad {

bool PgPlacement::Place(bool readOnly, bool serializable, ServerError& error) {
    bool standby = readOnly && !serializable && servers_ && servers_->HasStandby();
    // True means the session can go on, not that it moved: a used connection or an open
    // transaction stays where it is.
    if (standby == link_.OnStandby() || used_ || transaction_.InTransaction(link_.Handle()))
        return true;
    return Move(standby, error);
}

bool PgPlacement::Move(bool toStandby, ServerError& error) {
    PGconn* next = toStandby ? servers_->OpenStandby(login_) : servers_->OpenPrimary(login_, error);
    if (!next)
        return toStandby;  // no standby: the primary serves, as without one
    ServerError replayed;
    // Until Replace, next belongs to this method and the old connection is untouched, so a refused
    // setting loses nothing.
    if (!Replay(next, replayed)) {
        PQfinish(next);
        if (toStandby)
            servers_->StandbyRefused(replayed);
        else
            error = replayed;
        return toStandby;
    }
    link_.Replace(next, toStandby);
    return true;
}

bool PgPlacement::Replay(PGconn* conn, ServerError& error) const {
    std::vector<std::string> commands;
    if (!role_.Name().empty()) {
        std::string setRole;
        if (!PgRole::SetRoleCommand(conn, role_.Name(), setRole)) {
            error = VORDAD_PG_ERROR(conn, nullptr);
            return false;
        }
        commands.push_back(std::move(setRole));
    }
    if (!isolation_.empty())
        commands.push_back(isolation_);
    // Replays the mode already in force, not the one being asked for: ReadOnlySet records that
    // afterwards.
    if (readOnly_)
        commands.push_back("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    for (const std::string& sql : commands) {
        PGresult* r = PQexec(conn, sql.c_str());
        bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            error = VORDAD_PG_ERROR(conn, r);
        PQclear(r);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace vordad
