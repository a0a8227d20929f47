#define SQLITE_HAS_CODEC 1
#include "store/engine/Database.h"

#include "store/engine/ColumnValues.h"
#include "store/cursor/Matching.h"
#include "store/engine/WritesBehind.h"

#include <QDate>
#include <QFile>

#include <sqlcipher/sqlite3.h>

namespace jnh::store {

namespace {

constexpr int kBusyTimeoutMs = 10000;

// What the engine's English words mean, for the failures a user meets while working; the engine's
// own words follow, for whoever looks into it further.
QString explanation(int code)
{
    switch (code) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，这项更改没有保存。");
    case SQLITE_READONLY:
        return QStringLiteral("数据文件不能写入（只读，或已被另一个程序换掉），这项更改没有保存。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据文件正被另一个程序使用，请稍后再试。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据文件时出错（磁盘或存储介质的问题）。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。");
    default:
        return {};
    }
}

QString engineText(sqlite3* db)
{
    const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
    const QString words = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    const QString meaning = explanation(code);
    return meaning.isEmpty() ? words : meaning + QLatin1Char('\n') + words;
}

// The engine's own error, its text and what kind of trouble it is.
DbError engineError(sqlite3* db)
{
    DbError::Cause cause = DbError::Cause::Other;
    switch (db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM) {
    case SQLITE_NOTADB:
        cause = DbError::Cause::NotADatabase;
        break;
    case SQLITE_CORRUPT:
        cause = DbError::Cause::Damaged;
        break;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        cause = DbError::Cause::NoAccess;
        break;
    default:
        break;
    }
    return DbError(engineText(db), cause);
}

QStringView argumentText(sqlite3_value* value)
{
    const auto* data = static_cast<const QChar*>(sqlite3_value_text16(value));
    if (!data)
        return {};
    return QStringView(data, sqlite3_value_bytes16(value) / qsizetype(sizeof(QChar)));
}

template <bool (*Match)(QStringView, QStringView)>
void matchFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_error(context, "two arguments expected", -1);
        return;
    }
    // A null column reads as the empty text, as everywhere else in the program.
    sqlite3_result_int(context, Match(argumentText(argv[0]), argumentText(argv[1])) ? 1 : 0);
}

} // namespace

QString quotedName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Statement::Statement(sqlite3* db, const QString& sql, Database* owner) : db_(db), owner_(owner)
{
    const void* tail = nullptr;
    if (sqlite3_prepare16_v2(db_, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))), &stmt_, &tail) != SQLITE_OK)
        fail();
    const auto rest = QStringView(static_cast<const QChar*>(tail), sql.constData() + sql.size());
    for (const QChar c : rest) {
        if (!c.isSpace() && c != QLatin1Char(';')) {
            sqlite3_finalize(stmt_);
            throw DbError(QStringLiteral("一条语句之后还有文本，未执行：%1").arg(rest.trimmed().toString()));
        }
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), owner_(other.owner_)
{
    other.stmt_ = nullptr;
}

void Statement::fail() const
{
    throw engineError(db_);
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt_, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::QDate:
            return bind(index, values::storedText(value, ColumnType::Date));
        default: {
            const QString text = values::wellFormed(value.toString());
            values::checkTextLength(text);
            rc = sqlite3_bind_text16(stmt_, index, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))),
                                     SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail();
}

void Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
}

bool Statement::step()
{
    // Only before the first row: a statement under way holds the file, and the writes could not end.
    if (owner_ && !sqlite3_stmt_busy(stmt_))
        owner_->waitForWritesBehind();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    DbError error = engineError(db_);
    sqlite3_reset(stmt_);
    throw error;
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::text(int column) const
{
    return textView(column).toString();
}

QByteArrayView Statement::utf8View(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data)
        return {};
    return QByteArrayView(data, sqlite3_column_bytes(stmt_, column));
}

QStringView Statement::textView(int column) const
{
    const auto* data = static_cast<const QChar*>(sqlite3_column_text16(stmt_, column));
    if (!data)
        return {};
    return QStringView(data, sqlite3_column_bytes16(stmt_, column) / qsizetype(sizeof(QChar)));
}

Database::Database(const QString& path, const FileKey& key, Mode mode) : path_(path), key_(key)
{
    // The engine's count of its memory takes one lock for the whole process at every allocation:
    // the books read side by side would wait on it. Set before the engine's first use.
    static const bool noMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(noMemoryCount);
    const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0)
        | (mode == Mode::OneThread ? SQLITE_OPEN_NOMUTEX : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw engineError(db_);
        // Another connection of the program's may be reading the whole file (the check behind the
        // window, a backup) or writing to it: each waits for the other instead of failing.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // The key stretched once per file salt, not at every connection.
        bool usesPassphrase = false;
        QByteArray engineKey = key.engineKeyFor(path, &usesPassphrase);
        const int keyed = sqlite3_key(db_, engineKey.constData(), int(engineKey.size()));
        engineKey.fill('\0');
        if (keyed != SQLITE_OK)
            throw engineError(db_);
        if (usesPassphrase)
            exec(QStringLiteral("PRAGMA kdf_iter = %1").arg(key.iterations()));
        // Pages of 4 KiB halve the cost of reading the whole file compared with the engine's 1 KiB;
        // the setting is part of the file format and must be given at every open.
        exec(QStringLiteral("PRAGMA cipher_page_size = %1").arg(kCipherPageSize));
        // A wrong key or a foreign file shows only at the first read.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // Every post must be on disk when it returns; the rollback journal leaves no extra files behind.
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        exec(QStringLiteral("PRAGMA temp_store=MEMORY"));

        if (mode == Mode::Create)
            exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        registerMatchingFunctions();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database()
{
    behind_.reset();
    sqlite3_close(db_);
}

void Database::writeBehind(std::function<void(Database&)> write, std::function<void(const QString&)> failed)
{
    if (!behind_)
        behind_ = std::make_unique<WritesBehind>(path_, key_);
    behind_->post(std::move(write), std::move(failed));
}

void Database::postponeWritesBehind()
{
    if (behind_)
        behind_->postpone();
}

void Database::waitForWritesBehind()
{
    if (behind_ && behind_->pending())
        behind_->wait();
}

void Database::registerMatchingFunctions()
{
    constexpr int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function_v2(db_, matching::kContainsSqlName, 2, flags, nullptr,
                                   &matchFunction<&matching::contains>, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_create_function_v2(db_, matching::kEqualsSqlName, 2, flags, nullptr,
                                      &matchFunction<&matching::equals>, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_create_function_v2(db_, matching::kContainsOrSpelledSqlName, 2, flags, nullptr,
                                      &matchFunction<&matching::containsOrSpelled>, nullptr, nullptr, nullptr)
            != SQLITE_OK)
        throw engineError(db_);
}

Statement Database::prepare(const QString& sql)
{
    return Statement(db_, sql, this);
}

void Database::exec(const QString& sql, const QVariantList& params)
{
    Statement statement(db_, sql, this);
    statement.bindAll(params);
    while (statement.step()) {
    }
}

bool Database::isReadOnly() const
{
    return sqlite3_db_readonly(db_, "main") == 1;
}

void requireWritable(const Database& db)
{
    if (db.isReadOnly())
        throw DbError(kReadOnlyRefusal);
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const
{
    return sqlite3_changes(db_);
}

void Database::loadKeySet(const QString& name, const std::vector<qint64>& keys)
{
    const QString table = QStringLiteral("temp.") + quotedName(name);
    exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (key INTEGER PRIMARY KEY)").arg(quotedName(name)));
    exec(QStringLiteral("DELETE FROM %1").arg(table));
    Statement insert = prepare(QStringLiteral("INSERT INTO %1 (key) VALUES (?)").arg(table));
    for (qint64 key : keys) {
        insert.bind(1, key);
        insert.step();
        insert.reset();
    }
}

bool Database::tableExists(const QString& table)
{
    Statement statement = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    statement.bind(1, table);
    return statement.step();
}

QStringList Database::columnNames(const QString& table)
{
    Statement statement = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table)));
    QStringList names;
    while (statement.step())
        names << statement.text(1);
    return names;
}

} // namespace jnh::store
