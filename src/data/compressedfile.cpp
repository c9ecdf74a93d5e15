/*
 * Reads log files either as they are or from a gzip copy beside them, and makes such a copy.
 * openPlainOrGzip tries the plain path first and turns to path + GzipSuffix only when the plain
 * file is missing, wrapping that file in GzipReader, a read-only sequential device that inflates
 * one chunk at a time and stops past MaxExpandedBytes. readPlainOrGzip drains whichever device it
 * gets into one array. compressAside deflates the plain file chunk by chunk into memory, has
 * atomicfile::replaceFile write the `.gz`, and only then removes the plain file.
 */
#include "data/compressedfile.h"

#include "data/atomicfile.h"
#include "data/regularfile.h"

#include <QFile>

#include <zlib.h>

namespace compressedfile {
namespace {

// windowBits for zlib: 15 bits of window, +16 for a gzip header and trailer.
constexpr int GzipWindowBits = 15 + 16;
// One step size for everything here: compressed bytes read per refill, the most output one
// readData call gives, and the growth step of the output arrays.
constexpr qsizetype ChunkBytes = 256 * 1024;

// A `.gz` file read as its uncompressed bytes, a chunk at a time.
class GzipReader final : public QIODevice {
public:
    explicit GzipReader(std::unique_ptr<QFile> file) : m_file(std::move(file)) {
        // When setup fails, m_started stays false, every read fails with a message and the
        // destructor skips inflateEnd.
        m_started = inflateInit2(&m_stream, GzipWindowBits) == Z_OK;
    }
    ~GzipReader() override {
        if (m_started)
            inflateEnd(&m_stream);
    }
    // The inflated size is not known ahead and there is no seeking back into the stream.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        if (!m_started)
            return failWith(QStringLiteral("展開を始められません"));
        m_stream.next_out = reinterpret_cast<Bytef *>(data);
        // Capped so one call never inflates more than ChunkBytes, whatever maxSize the caller asks
        // for.
        m_stream.avail_out = uInt(qMin<qint64>(maxSize, ChunkBytes));
        const uInt room = m_stream.avail_out;
        // Loops only until some output appears, so the call returns as soon as it has any bytes;
        // once the stream has ended nothing is produced and 0 is returned, which QIODevice reports
        // as the end.
        while (!m_ended && m_stream.avail_out == room) {
            // Refills only when all input is used up, because next_in points into m_input and the
            // refill overwrites it.
            if (m_stream.avail_in == 0 && !m_fileEnded && !readCompressed())
                return -1;
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            // One gzip member is complete; if more input remains, inflateReset starts the next
            // member, and bytes that are not a member make the following inflate fail with the
            // damage message.
            if (status == Z_STREAM_END) {
                // Concatenated members (a file gzipped twice in a row, or appended to) read on.
                if (m_stream.avail_in == 0 && !m_fileEnded && !readCompressed())
                    return -1;
                if (m_stream.avail_in == 0)
                    m_ended = true;
                else if (inflateReset(&m_stream) != Z_OK)
                    return failWith(QStringLiteral("gzip として展開できません (壊れています)"));
            } else if (status == Z_BUF_ERROR && m_stream.avail_in == 0 && m_fileEnded) {
                return failWith(QStringLiteral("gzip として展開できません (途中で切れているか壊れています)"));
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                return failWith(QStringLiteral("gzip として展開できません (途中で切れているか壊れています)"));
            }
        }
        const qint64 produced = room - m_stream.avail_out;
        m_expanded += produced;
        // The running total covers every call; the call that crosses the limit fails instead of
        // returning its bytes, so at most MaxExpandedBytes are ever delivered.
        if (m_expanded > MaxExpandedBytes)
            return failWith(
                QStringLiteral("展開すると %1 MB を超えるため、読むのをやめました").arg(MaxExpandedBytes >> 20));
        return produced;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Reads the next compressed chunk into the reused m_input; a read of 0 bytes marks the file's
    // end. False only on a read error, with that error set.
    bool readCompressed() {
        m_input.resize(ChunkBytes);
        const qint64 got = m_file->read(m_input.data(), ChunkBytes);
        if (got < 0) {
            failWith(m_file->errorString());
            return false;
        }
        m_fileEnded = got == 0;
        m_stream.next_in = reinterpret_cast<Bytef *>(m_input.data());
        m_stream.avail_in = uInt(got);
        return true;
    }
    // Returns -1 so readData can return its result directly.
    qint64 failWith(const QString &problem) {
        setErrorString(problem);
        return -1;
    }

    std::unique_ptr<QFile> m_file;
    z_stream m_stream{};
    bool m_started = false;
    QByteArray m_input;
    bool m_fileEnded = false;
    bool m_ended = false;
    qint64 m_expanded = 0;
};

std::unique_ptr<QFile> openRegular(const QString &path, QString *problem, bool *missing) {
    auto file = std::make_unique<QFile>();
    if (!regularfile::openForReading(*file, path, problem, missing))
        return nullptr;
    return file;
}

} // namespace

// A plain file that exists but cannot be opened is reported as such; the `.gz` is then not tried.
std::unique_ptr<QIODevice> openPlainOrGzip(const QString &path, QString *problem) {
    bool missing = false;
    QString plainProblem;
    if (std::unique_ptr<QFile> plain = openRegular(path, &plainProblem, &missing))
        return plain;
    if (!missing) {
        if (problem)
            *problem = plainProblem;
        return nullptr;
    }
    std::unique_ptr<QFile> compressed = openRegular(path + GzipSuffix, problem, &missing);
    if (!compressed) {
        // With neither file present, the problem is cleared, so nullptr with an empty problem
        // means no file at all.
        if (missing && problem)
            problem->clear();
        return nullptr;
    }
    auto reader = std::make_unique<GzipReader>(std::move(compressed));
    // The result of open is not checked; an inflate setup failure shows up at the first read.
    reader->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return reader;
}

// Grows the array by ChunkBytes, reads into the new tail and shrinks it to what came; a 600 KB
// file takes reads of 256, 256 and 88 KB, then one of 0 that ends the loop. A failed read drops
// everything read so far.
std::optional<QByteArray> readPlainOrGzip(const QString &path, QString *problem) {
    const std::unique_ptr<QIODevice> device = openPlainOrGzip(path, problem);
    if (!device)
        return std::nullopt;
    QByteArray bytes;
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + ChunkBytes);
        const qint64 got = device->read(bytes.data() + had, ChunkBytes);
        bytes.resize(had + qMax<qint64>(got, 0));
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (problem)
                *problem = device->errorString();
            return std::nullopt;
        }
    }
}

bool compressAside(const QString &path, QString *problem) {
    QFile plain;
    if (!regularfile::openForReading(plain, path, problem))
        return false;
    z_stream stream{};
    // Best compression with gzip framing (GzipWindowBits); 8 is zlib's default memory level.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, GzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        if (problem)
            *problem = QStringLiteral("圧縮を始められません");
        return false;
    }
    // The plain day is read a chunk at a time; only its compressed form is held whole.
    QByteArray input(ChunkBytes, Qt::Uninitialized);
    QByteArray out;
    int status = Z_OK;
    bool readFailed = false;
    // Each pass reads one chunk; a read of 0 bytes switches the flush to Z_FINISH, which has to
    // end in Z_STREAM_END.
    while (status == Z_OK) {
        const qint64 got = plain.read(input.data(), ChunkBytes);
        readFailed = got < 0;
        if (readFailed)
            break;
        stream.next_in = reinterpret_cast<Bytef *>(input.data());
        stream.avail_in = uInt(got);
        const int flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            const qsizetype had = out.size();
            out.resize(had + ChunkBytes);
            stream.next_out = reinterpret_cast<Bytef *>(out.data() + had);
            stream.avail_out = uInt(ChunkBytes);
            status = deflate(&stream, flush);
            out.resize(had + ChunkBytes - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0 && (status == Z_OK || status == Z_BUF_ERROR));
        // Z_BUF_ERROR only says a call could make no progress: the input was all taken.
        if (status == Z_BUF_ERROR && flush == Z_NO_FLUSH)
            status = Z_OK;
        if (flush == Z_FINISH && status != Z_STREAM_END)
            break;
    }
    // Reached on every path after a successful init, so the stream is always released.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        if (problem)
            *problem = readFailed ? plain.errorString() : QStringLiteral("圧縮できません");
        return false;
    }
    if (!atomicfile::replaceFile(path + GzipSuffix, out, problem))
        return false;
    // The `.gz` is already in place before the plain file is removed.
    if (!QFile::remove(path)) {
        // Both are kept rather than the plain day lost; the reader prefers the plain file.
        if (problem)
            *problem = QStringLiteral("圧縮した元のファイルを削除できません");
        return false;
    }
    return true;
}

} // namespace compressedfile
