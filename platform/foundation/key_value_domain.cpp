#include "platform/foundation/key_value_domain.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>
#include <tuple>

namespace kavro::foundation {

namespace {

using Clock = std::chrono::steady_clock;

// A writer gives up after this long without any other writer committing: the one holding the
// lock is stuck (or the host app holds it for too long). While others keep committing, the lock
// is moving and waiting goes on, up to the absolute limit.
constexpr std::chrono::milliseconds waitLimit{5000};
constexpr std::chrono::milliseconds absoluteWaitLimit{120000};

// SQLite's answers that mean "someone else has it right now" rather than "this cannot work".
bool isTransient(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

StoreError errorKind(int rc) {
    return isTransient(rc) ? StoreError::busy : StoreError::unusable;
}

QString fileName(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

namespace detail {

// One connection and the state of its waiting. Every access makes one and drops it at the end.
struct Database {
    sqlite3* db = nullptr;
    std::filesystem::path file;
    Clock::time_point waitingSince;  // the start of this wait
    Clock::time_point lastProgress;  // the last time another writer was seen committing
    std::optional<std::tuple<bool, std::uintmax_t, std::int64_t>> walSeen;
    std::minstd_rand random{std::random_device{}()};
    bool inTransaction = false;

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() {
        if (inTransaction) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
    }

    QString describe(int rc) const {
        const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return QStringLiteral("%1: %2").arg(fileName(file), QString::fromUtf8(message));
    }
    StoreResult failure(int rc) const { return StoreResult::failure(errorKind(rc), describe(rc)); }

    // Runs `attempt` again while SQLite says someone else holds the database, for at most the
    // wait limit. Most waits happen in the busy handler below; this covers the answers that
    // bypass it (a database being recovered, a snapshot that moved).
    template <typename Attempt>
    int retrying(Attempt attempt) {
        const Clock::time_point start = Clock::now();
        for (;;) {
            const int rc = attempt();
            if (!isTransient(rc) || Clock::now() - start >= waitLimit) {
                return rc;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int exec(const char* sql) {
        return retrying([&] { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); });
    }
};

}  // namespace detail

namespace {

using detail::Database;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Short naps with a little randomness: when many writers queue up behind one another, each
// holds the lock for a few milliseconds, and SQLite's own back-off (naps of up to 100 ms)
// would leave the lock idle most of the time and starve the unlucky.
// What the write-ahead log looks like now: every commit appends to it (or starts it again), so
// a change means that some writer got the lock and let it go.
std::tuple<bool, std::uintmax_t, std::int64_t> walState(const std::filesystem::path& file) {
    struct stat info {};
    const std::string wal = file.string() + "-wal";
    if (::stat(wal.c_str(), &info) != 0) {
        return {false, 0, 0};
    }
    return {true, static_cast<std::uintmax_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

int waitBriefly(void* context, int attempt) {
    auto* database = static_cast<Database*>(context);
    const Clock::time_point now = Clock::now();
    const auto wal = walState(database->file);
    if (attempt == 0) {
        database->waitingSince = now;
        database->lastProgress = now;
    } else if (wal != database->walSeen) {
        database->lastProgress = now;
    }
    database->walSeen = wal;
    if (now - database->lastProgress >= waitLimit ||
        now - database->waitingSince >= absoluteWaitLimit) {
        return 0;
    }
    // Naps grow to 16 ms: a crowd of waiters that woke every millisecond would take the CPU
    // from the writer they wait for.
    const int ceiling = std::min(attempt + 1, 32) * 500;
    std::uniform_int_distribution<int> nap(ceiling / 2, ceiling);
    std::this_thread::sleep_for(std::chrono::microseconds(nap(database->random)));
    return 1;
}

// A database file that nothing may write: its directory or its mount refuses writes, so SQLite
// could not make the shared-memory file that WAL readers need. Read it as immutable then.
bool inReadOnlyDirectory(const std::filesystem::path& file) {
    return ::access(file.parent_path().c_str(), W_OK) != 0;
}

std::unique_ptr<Database> open(const std::filesystem::path& file, int flags, bool immutable,
                               QString* why) {
    auto database = std::make_unique<Database>();
    database->file = file;
    QByteArray name = QByteArray(file.c_str());
    if (immutable) {
        name = QUrl::fromLocalFile(fileName(file)).toEncoded() + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    const int rc =
        sqlite3_open_v2(name.constData(), &database->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *why = database->describe(rc);
        return nullptr;
    }
    sqlite3_busy_handler(database->db, waitBriefly, database.get());
    sqlite3_extended_result_codes(database->db, 1);
    return database;
}

Statement prepare(Database& database, const char* sql, int* rc) {
    sqlite3_stmt* raw = nullptr;
    *rc =
        database.retrying([&] { return sqlite3_prepare_v2(database.db, sql, -1, &raw, nullptr); });
    return Statement(raw);
}

bool bindKey(sqlite3_stmt* statement, int index, const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    return sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

int step(Database& database, sqlite3_stmt* statement) {
    return database.retrying([&] {
        const int rc = sqlite3_step(statement);
        if (isTransient(rc)) {
            sqlite3_reset(statement);
        }
        return rc;
    });
}

// True when the database has no table of ours yet: it holds no values at all.
bool lacksTable(Database& database) {
    int rc = SQLITE_OK;
    Statement statement =
        prepare(database, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", &rc);
    return statement && step(database, statement.get()) == SQLITE_DONE;
}

// Reads one value; sizes are checked before the value is loaded, so a huge value costs
// nothing but a refusal.
ReadResult readValue(Database& database, const QString& key, qint64 maxBytes) {
    int rc = SQLITE_OK;
    Statement statement =
        prepare(database,
                "SELECT typeof(value), size, CASE WHEN size <= ?2 THEN CAST(value AS BLOB) END "
                "FROM (SELECT value, CASE typeof(value) WHEN 'blob' THEN length(value) "
                "ELSE length(CAST(value AS BLOB)) END AS size FROM kv WHERE key = ?1)",
                &rc);
    if (!statement) {
        if ((rc & 0xff) == SQLITE_ERROR && lacksTable(database)) {
            return {};
        }
        return ReadResult::unreadableBecause(errorKind(rc), database.describe(rc));
    }
    if (!bindKey(statement.get(), 1, key) ||
        sqlite3_bind_int64(statement.get(), 2, maxBytes) != SQLITE_OK) {
        return ReadResult::unreadableBecause(StoreError::unusable, database.describe(SQLITE_ERROR));
    }
    rc = step(database, statement.get());
    if (rc == SQLITE_DONE) {
        return {};
    }
    if (rc != SQLITE_ROW) {
        return ReadResult::unreadableBecause(errorKind(rc), database.describe(rc));
    }
    const qint64 size = sqlite3_column_int64(statement.get(), 1);
    if (size > maxBytes) {
        return ReadResult::unreadableBecause(
            StoreError::unusable,
            QStringLiteral("%1: the value under %2 holds %3 bytes, more than the %4 read here")
                .arg(fileName(database.file), key)
                .arg(size)
                .arg(maxBytes));
    }
    const bool isData =
        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)),
                    "blob") == 0;
    const void* bytes = sqlite3_column_blob(statement.get(), 2);
    const int length = sqlite3_column_bytes(statement.get(), 2);
    ReadResult result;
    result.status = isData ? ReadResult::Status::found : ReadResult::Status::notData;
    result.bytes = QByteArray(static_cast<const char*>(bytes), length);
    if (isData && result.bytes.isNull()) {
        result.bytes = QByteArray("");  // an empty BLOB is still a value
    }
    return result;
}

// Opens the database for reading, or says why not. A missing file is no error: it holds
// nothing (a read never creates it).
std::unique_ptr<Database> openForReading(const std::filesystem::path& file, bool immutable,
                                         ReadResult* problem) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        *problem = {};
        return nullptr;
    }
    if (error) {
        *problem = ReadResult::unreadableBecause(
            StoreError::unusable,
            QStringLiteral("%1: %2").arg(fileName(file), QString::fromStdString(error.message())));
        return nullptr;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        *problem = ReadResult::unreadableBecause(
            StoreError::unusable, QStringLiteral("%1: not a regular file").arg(fileName(file)));
        return nullptr;
    }
    QString why;
    auto database = open(file, SQLITE_OPEN_READONLY, immutable, &why);
    if (!database) {
        *problem = ReadResult::unreadableBecause(StoreError::unusable, why);
    }
    return database;
}

// Makes the directory (0700) and an empty file (0600) before SQLite sees it, so neither the
// database nor its WAL and shared-memory files (which copy the database's mode) are ever
// readable by others. Refuses anything but a regular file, without blocking on a pipe.
bool prepareFile(const std::filesystem::path& file, QString* why) {
    if (!makePrivateDirectories(file.parent_path(), why)) {
        return false;
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("%1: %2").arg(fileName(file), systemError(errno));
        return false;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) {
        *why = QStringLiteral("%1: not a regular file").arg(fileName(file));
    }
    return regular;
}

}  // namespace

KeyValueDomain::KeyValueDomain(std::filesystem::path file) : file_(std::move(file)) {}

ReadResult KeyValueDomain::read(const QString& key, qint64 maxBytes) const {
    ReadResult problem;
    auto database = openForReading(file_, false, &problem);
    if (!database) {
        return problem;
    }
    ReadResult result = readValue(*database, key, maxBytes);
    if (result.unreadable() && result.error == StoreError::unusable && inReadOnlyDirectory(file_)) {
        database = openForReading(file_, true, &problem);
        return database ? readValue(*database, key, maxBytes) : problem;
    }
    return result;
}

KeyValueDomain::Transaction KeyValueDomain::begin() const {
    const auto failed = [](StoreError error, QString message) {
        return Transaction(nullptr, StoreResult::failure(error, std::move(message)));
    };
    QString why;
    if (!prepareFile(file_, &why)) {
        return failed(StoreError::unusable, why);
    }
    auto database = open(file_, SQLITE_OPEN_READWRITE, false, &why);
    if (!database) {
        return failed(StoreError::unusable, why);
    }
    // A file that is not a database fails here, before anything is written to it. WAL is
    // asked for every time (a no-op once set), since the host app may have made the file.
    int rc = database->exec("PRAGMA journal_mode=WAL");
    if (rc != SQLITE_OK && !isTransient(rc)) {
        return failed(StoreError::unusable, database->describe(rc));
    }
    // A commit need not wait for the disk in WAL mode: the database stays whole through a crash
    // or a power cut (which may take the last moments' commits with it, as a desktop's own
    // settings store would), and a writer holds the lock for a fraction of the time, which is
    // what keeps a crowd of writers on a busy machine from giving up.
    database->exec("PRAGMA synchronous=NORMAL");
    rc = database->exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        return Transaction(nullptr, database->failure(rc));
    }
    database->inTransaction = true;
    rc = database->exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value)");
    if (rc != SQLITE_OK) {
        return Transaction(nullptr, database->failure(rc));
    }
    return Transaction(std::move(database), StoreResult::success());
}

StoreResult KeyValueDomain::setData(const QByteArray& bytes, const QString& key) const {
    return update([&](Transaction& transaction) { return transaction.write(bytes, key); });
}

StoreResult KeyValueDomain::remove(const QString& key, bool* removed) const {
    if (removed != nullptr) {
        *removed = false;
    }
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) {
        return StoreResult::success();
    }
    return update([&](Transaction& transaction) { return transaction.remove(key, removed); });
}

std::vector<KeyValueDomain::Entry> KeyValueDomain::entries() const {
    std::vector<Entry> result;
    ReadResult problem;
    auto database = openForReading(file_, inReadOnlyDirectory(file_), &problem);
    if (!database) {
        return result;
    }
    int rc = SQLITE_OK;
    Statement statement = prepare(*database,
                                  "SELECT key, length(CAST(value AS BLOB)), "
                                  "typeof(value) = 'blob' FROM kv ORDER BY key",
                                  &rc);
    if (!statement) {
        return result;
    }
    while (step(*database, statement.get()) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        result.push_back(Entry{QString::fromUtf8(key ? key : ""),
                               sqlite3_column_int64(statement.get(), 1),
                               sqlite3_column_int(statement.get(), 2) != 0});
    }
    return result;
}

KeyValueDomain::Transaction::Transaction(std::unique_ptr<detail::Database> database,
                                         StoreResult began)
    : database_(std::move(database)), began_(std::move(began)) {}

KeyValueDomain::Transaction::Transaction(Transaction&&) noexcept = default;
KeyValueDomain::Transaction& KeyValueDomain::Transaction::operator=(Transaction&&) noexcept =
    default;
KeyValueDomain::Transaction::~Transaction() = default;

ReadResult KeyValueDomain::Transaction::read(const QString& key, qint64 maxBytes) {
    if (!database_) {
        return ReadResult::unreadableBecause(began_.error().value_or(StoreError::unusable),
                                             began_.message());
    }
    return readValue(*database_, key, maxBytes);
}

StoreResult KeyValueDomain::Transaction::write(const QByteArray& bytes, const QString& key) {
    if (!database_) {
        return began_;
    }
    int rc = SQLITE_OK;
    Statement statement = prepare(*database_,
                                  "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                  &rc);
    if (!statement) {
        return database_->failure(rc);
    }
    // An empty value must still be stored as a BLOB, not as NULL.
    const int bound =
        bytes.isEmpty()
            ? sqlite3_bind_zeroblob(statement.get(), 2, 0)
            : sqlite3_bind_blob64(statement.get(), 2, bytes.constData(),
                                  static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
    if (!bindKey(statement.get(), 1, key) || bound != SQLITE_OK) {
        return database_->failure(bound != SQLITE_OK ? bound : SQLITE_ERROR);
    }
    rc = step(*database_, statement.get());
    return rc == SQLITE_DONE ? StoreResult::success() : database_->failure(rc);
}

StoreResult KeyValueDomain::Transaction::remove(const QString& key, bool* removed) {
    if (!database_) {
        return began_;
    }
    int rc = SQLITE_OK;
    Statement statement = prepare(*database_, "DELETE FROM kv WHERE key = ?1", &rc);
    if (!statement || !bindKey(statement.get(), 1, key)) {
        return database_->failure(statement ? SQLITE_ERROR : rc);
    }
    rc = step(*database_, statement.get());
    if (rc != SQLITE_DONE) {
        return database_->failure(rc);
    }
    if (removed != nullptr) {
        *removed = sqlite3_changes(database_->db) > 0;
    }
    return StoreResult::success();
}

StoreResult KeyValueDomain::Transaction::commit() {
    if (!database_) {
        return began_;
    }
    const int rc = database_->exec("COMMIT");
    if (rc != SQLITE_OK) {
        return database_->failure(rc);  // rolled back when the connection goes
    }
    database_->inTransaction = false;
    database_.reset();
    return StoreResult::success();
}

std::chrono::milliseconds writerWaitLimit() {
    return waitLimit;
}

bool makePrivateDirectories(const std::filesystem::path& directory, QString* why) {
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) {
        return true;
    }
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            if (why != nullptr) {
                *why = QStringLiteral("%1: %2").arg(fileName(partial), systemError(errno));
            }
            return false;
        }
    }
    if (!std::filesystem::is_directory(directory, error)) {
        if (why != nullptr) {
            *why = QStringLiteral("%1: not a directory").arg(fileName(directory));
        }
        return false;
    }
    return true;
}

std::filesystem::path dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    return std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "share";
}

std::filesystem::path groupContainerPath(const QString& groupIdentifier) {
    return dataHome() / "app-groups" / groupIdentifier.toStdString();
}

std::optional<std::filesystem::path> groupContainer(const QString& groupIdentifier) {
    const std::filesystem::path path = groupContainerPath(groupIdentifier);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return path;
}

std::optional<KeyValueDomain> groupDomain(const QString& groupIdentifier) {
    const auto container = groupContainer(groupIdentifier);
    if (!container) {
        return std::nullopt;
    }
    return KeyValueDomain(*container / "defaults.sqlite3");
}

KeyValueDomain privateDomain(const QString& bundleIdentifier) {
    return KeyValueDomain(dataHome() / bundleIdentifier.toStdString() / "defaults.sqlite3");
}

}  // namespace kavro::foundation
