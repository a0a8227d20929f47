#pragma once

#include "store/engine/DbError.h"
#include "store/engine/FileKey.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace jnh::store {

class Database;
class WritesBehind;

// Cipher pages of 4 KiB: part of the file format, given at every open and to every copy.
inline constexpr int kCipherPageSize = 4096;

// One prepared statement. Values are only ever bound, never spliced into the SQL text, and the text
// holds one statement: anything after it is refused rather than silently left unrun.
class Statement {
public:
    // `owner`: the connection whose writes behind the statement waits for before it starts.
    Statement(sqlite3* db, const QString& sql, Database* owner = nullptr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    void bind(int index, const QVariant& value); // index from 1
    void bindAll(const QVariantList& values);
    bool step(); // true while a row is ready
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    // Valid until the next step, reset or read of the same column as another type.
    QStringView textView(int column) const;
    // The engine's own UTF-8 bytes, with no conversion; valid as textView.
    QByteArrayView utf8View(int column) const;

private:
    [[noreturn]] void fail() const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    Database* owner_ = nullptr;
};

// One connection to an encrypted data file.
class Database {
public:
    // OneThread: an existing file, for a connection that one thread alone makes, uses and closes.
    // The engine then takes no lock at each call, which reading a whole book makes millions of.
    enum class Mode { OpenExisting, Create, OneThread };

    // Opens the file with the key and proves the key right by reading the schema. Opening changes
    // nothing in the file. Throws DbError with the engine's text.
    Database(const QString& path, const FileKey& key, Mode mode = Mode::OpenExisting);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }
    // Opens another connection to the same file under the same key, for one thread of its own (work
    // behind the window that reads what is saved); it holds no reference to this one.
    std::function<std::unique_ptr<Database>()> opener() const
    {
        return [path = path_, key = key_] { return std::make_unique<Database>(path, key, Mode::OneThread); };
    }
    // A file the system lets us read but not write opens for reading only.
    bool isReadOnly() const;

    Statement prepare(const QString& sql);
    void exec(const QString& sql, const QVariantList& params = {}); // runs to the end, reads no rows
    qint64 lastInsertRowId() const;
    int changes() const;
    bool tableExists(const QString& table);

    // Fills the in-memory table temp.<name> (one column "key") with the given keys, replacing what it
    // held, so that a statement can be limited to those rows.
    void loadKeySet(const QString& name, const std::vector<qint64>& keys);
    QStringList columnNames(const QString& table);

    // Hands a write over to a connection of its own that runs it on another thread, in the order
    // given, so the caller need not wait for the disk. Every statement of this connection first waits
    // until what was handed over has run, so nothing it reads or writes overtakes it; so does
    // closing. `failed` is called on that other thread with the text of what the write threw.
    // The writes wait for a quiet moment before they start (see WritesBehind).
    void writeBehind(std::function<void(Database&)> write, std::function<void(const QString& why)> failed);
    // What a write still waiting will write has changed: it waits for quiet again.
    void postponeWritesBehind();
    void waitForWritesBehind();

    // Groups several writes so that nobody sees them half done.
    template <class F> void transaction(F&& work)
    {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            work();
        } catch (...) {
            exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        exec(QStringLiteral("COMMIT"));
    }

private:
    void registerMatchingFunctions();

    QString path_;
    FileKey key_; // for the connection of the writes behind
    sqlite3* db_ = nullptr;
    std::unique_ptr<WritesBehind> behind_;
};

// The one refusal of every change to a data file that can only be read.
inline const QString kReadOnlyRefusal = QStringLiteral(
    "数据文件只能读取，不能写入（只读的介质或文件），这项更改没有保存。输入的内容仍在原处。");

// Throws DbError with the read-only refusal when the connection cannot write.
void requireWritable(const Database& db);

// Quotes a name of the program's own schema for SQL text. Never used on what the user typed.
QString quotedName(const QString& name);

} // namespace jnh::store
