#pragma once
// A thin owner of SQLite's C handles: the database connection, a prepared
// statement and a transaction, each released when it goes out of scope.
// Errors come back as SQLite's own codes with its message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace lumvik {

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing file read-write (never creates it); false with
    // SQLite's reason in `error`.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Runs one or more statements that return no rows.
    bool Exec(std::string_view sql, std::string& error);
    // The first column of the first row of `sql` as an integer, if any.
    std::optional<int64_t> QueryInt(const std::string& sql, std::string& error);
    std::string LastError() const;
    int LastErrorCode() const;

private:
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    const std::string& error() const { return error_; }

    // Parameters count from 1, as in SQL's ?1.
    void BindInt(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    void BindBlob(int index, std::span<const uint8_t> value);
    // Without a copy: `value` must outlive the next Step or Run.
    void BindBlobStatic(int index, std::span<const uint8_t> value);
    void BindNull(int index);
    template <class T>
    void BindOptional(int index, const std::optional<T>& value)
    {
        if (!value)
            BindNull(index);
        else if constexpr (std::is_floating_point_v<T>)
            BindDouble(index, *value);
        else
            BindInt(index, static_cast<int64_t>(*value));
    }

    // True while a row is there; false at the end or on an error (then
    // error() says which).
    bool Step();
    // Runs a statement that returns no row; false with the reason in error().
    bool Run();
    // The same for a statement whose every parameter is bound anew each time.
    bool RunKeepingBindings();
    void Reset();

    bool IsNull(int column) const;
    int64_t Int(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;
    std::span<const uint8_t> Blob(int column) const;

private:
    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string error_;
};

// BEGIN IMMEDIATE at once (the write lock taken, so a second writer waits
// for the busy timeout rather than failing half way), ROLLBACK unless
// committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool begun() const { return begun_; }
    const std::string& error() const { return error_; }
    bool Commit();

private:
    SqliteDb& db_;
    bool begun_ = false;
    bool done_ = false;
    std::string error_;
};

}  // namespace lumvik
