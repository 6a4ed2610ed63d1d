/*
 * Wraps SQLite's C calls so that handles are released by destructors and failures come back as a
 * false or empty result with a message. A statement is prepared once, then bound, stepped, read
 * and reset for the next round. Statements and transactions keep a reference to their SqliteDb,
 * which must therefore outlive them and not be moved away meanwhile. Messages are fetched from the
 * connection right after the failing call, before another call can replace them.
 */
#include "journal/archive/sqlite_handle.h"

#include <sqlite3.h>

#include <utility>

namespace lumvik {

SqliteDb::~SqliteDb()
{
    Close();
}

// The source is left null, so its destructor closes nothing.
SqliteDb::SqliteDb(SqliteDb&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept
{
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

bool SqliteDb::Open(const std::string& path, std::string& error)
{
    Close();
    // Without the create flag a missing file is an error; NOFOLLOW refuses a path that is a
    // symbolic link.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite mostly hands out a connection even when opening fails. It holds the message and
        // still has to be closed, in that order.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        Close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    return true;
}

void SqliteDb::Close()
{
    // close_v2 puts off the real closing until the last statement on the connection is finalized.
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteDb::Exec(std::string_view sql, std::string& error)
{
    char* message = nullptr;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : LastError();
    sqlite3_free(message);
    return false;
}

std::optional<int64_t> SqliteDb::QueryInt(const std::string& sql, std::string& error)
{
    SqliteStatement st(*this, sql);
    if (!st.ok()) {
        error = st.error();
        return std::nullopt;
    }
    // No row leaves `error` as it was, so a caller must pass it in empty to tell that from a
    // failure. A NULL in the first column comes back as 0.
    if (!st.Step()) {
        if (!st.error().empty())
            error = st.error();
        return std::nullopt;
    }
    return st.Int(0);
}

std::string SqliteDb::LastError() const
{
    return db_ ? sqlite3_errmsg(db_) : "no database open";
}

int SqliteDb::LastErrorCode() const
{
    return db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
}

SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql) : db_(db)
{
    if (sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                           nullptr) != SQLITE_OK) {
        error_ = db.LastError();
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

void SqliteStatement::BindInt(int index, int64_t value)
{
    sqlite3_bind_int64(stmt_, index, value);
}

void SqliteStatement::BindDouble(int index, double value)
{
    sqlite3_bind_double(stmt_, index, value);
}

void SqliteStatement::BindText(int index, std::string_view value)
{
    // SQLite makes its own copy, so the caller's text may go away at once.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::BindBlob(int index, std::span<const uint8_t> value)
{
    // An empty span still binds an empty blob, not NULL.
    static const uint8_t kNothing = 0;
    sqlite3_bind_blob(stmt_, index, value.empty() ? &kNothing : value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
}

void SqliteStatement::BindBlobStatic(int index, std::span<const uint8_t> value)
{
    // SQLite binds a null pointer as NULL, and an empty span may have one. Being static, this byte
    // also outlives the statement's use of it.
    static const uint8_t kNothing = 0;
    sqlite3_bind_blob(stmt_, index, value.empty() ? &kNothing : value.data(), static_cast<int>(value.size()),
                      SQLITE_STATIC);
}

void SqliteStatement::BindNull(int index)
{
    sqlite3_bind_null(stmt_, index);
}

bool SqliteStatement::Step()
{
    error_.clear();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        error_ = db_.LastError();
    return false;
}

bool SqliteStatement::Run()
{
    Step();
    // Read before the reset, which leaves error_ alone, so the reason stays available to the
    // caller.
    const bool ok = error_.empty();
    Reset();
    return ok;
}

bool SqliteStatement::RunKeepingBindings()
{
    Step();
    // Bindings survive this reset: a parameter not bound again keeps its last value, and a blob
    // bound without a copy is still pointed to.
    sqlite3_reset(stmt_);
    return error_.empty();
}

void SqliteStatement::Reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int64_t SqliteStatement::Int(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::Double(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

std::string SqliteStatement::Text(int column) const
{
    // Asked for before its length, because the conversion to UTF-8 can change the byte count.
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

std::span<const uint8_t> SqliteStatement::Blob(int column) const
{
    // The span is valid only until the next Step or Reset, or the statement's end. NULL and an
    // empty blob look the same here; IsNull tells them apart.
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::span<const uint8_t>(static_cast<const uint8_t*>(data), static_cast<std::size_t>(size))
                : std::span<const uint8_t>();
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db)
{
    // If this fails, begun_ stays false, Commit refuses and the destructor has nothing to roll
    // back.
    begun_ = db_.Exec("BEGIN IMMEDIATE", error_);
}

SqliteTransaction::~SqliteTransaction()
{
    if (begun_ && !done_) {
        std::string ignored;
        db_.Exec("ROLLBACK", ignored);
    }
}

bool SqliteTransaction::Commit()
{
    if (!begun_ || done_)
        return false;
    // A failed COMMIT leaves done_ false, so it can be tried again or the destructor rolls back.
    done_ = db_.Exec("COMMIT", error_);
    return done_;
}

}  // namespace lumvik
