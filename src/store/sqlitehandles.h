#pragma once
// Owners of SQLite's handles for the store's own sources, which link SQLite:
// each gives back what it holds on every way out, so that no statement
// outlives its connection and no read keeps the log's snapshot open. Anything
// else including this header needs SQLite's include folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <utility>

namespace velmora {

// Owns one prepared statement; reset after every use so that no read keeps a
// snapshot of the WAL open between calls.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : m_stmt(o.m_stmt) { o.m_stmt = nullptr; }
    Statement& operator=(Statement&& o) noexcept {
        std::swap(m_stmt, o.m_stmt);
        return *this;
    }

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

    // The text must outlive the statement's next step and reset: callers keep
    // it in a local for the duration of the use.
    void bind(int index, const QByteArray& text) const {
        sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Resets a statement on every way out of a use.
struct ResetGuard {
    sqlite3_stmt* stmt;
    ~ResetGuard() {
        // Every use binds all parameters afresh, so the bindings need no clearing.
        sqlite3_reset(stmt);
    }
};

// A connection that is closed on every way out.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

// Runs `sql` and collects the first column of its rows as text. Returns
// SQLITE_DONE when every row was read, else the result of the prepare or
// step that failed. The statement is finalized before this returns, so that
// the connection may be closed at once.
inline int collectRows(sqlite3* db, const char* sql, QStringList* rows) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        rows->append(QString::fromUtf8(text ? text : ""));
    }
    sqlite3_finalize(stmt);
    return rc;
}

}  // namespace velmora
