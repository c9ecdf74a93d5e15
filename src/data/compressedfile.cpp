#include "data/compressedfile.h"

#include "data/atomicfile.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace compressedfile {
namespace {

// windowBits for zlib: 15 bits of window, +16 for a gzip header and trailer.
constexpr int GzipWindowBits = 15 + 16;
constexpr qsizetype ChunkBytes = 256 * 1024;

std::optional<QByteArray> gunzip(const QByteArray &compressed, QString *problem) {
    z_stream stream{};
    if (inflateInit2(&stream, GzipWindowBits) != Z_OK) {
        if (problem)
            *problem = QStringLiteral("展開を始められません");
        return std::nullopt;
    }
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype had = out.size();
        out.resize(had + ChunkBytes);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + had);
        stream.avail_out = uInt(ChunkBytes);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(had + ChunkBytes - qsizetype(stream.avail_out));
        // Concatenated members (a file gzipped twice in a row, or appended to) read on.
        if (status == Z_STREAM_END && stream.avail_in > 0) {
            if (inflateReset(&stream) != Z_OK)
                break;
            status = Z_OK;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        if (problem)
            *problem = QStringLiteral("gzip として展開できません (途中で切れているか壊れています)");
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> readWhole(const QString &path, QString *problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

std::optional<QByteArray> readPlainOrGzip(const QString &path, QString *problem) {
    if (QFileInfo::exists(path))
        return readWhole(path, problem);
    const QString gzipPath = path + GzipSuffix;
    if (!QFileInfo::exists(gzipPath))
        return std::nullopt;
    const std::optional<QByteArray> compressed = readWhole(gzipPath, problem);
    if (!compressed)
        return std::nullopt;
    return gunzip(*compressed, problem);
}

bool compressAside(const QString &path, QString *problem) {
    const std::optional<QByteArray> plain = readWhole(path, problem);
    if (!plain)
        return false;
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, GzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        if (problem)
            *problem = QStringLiteral("圧縮を始められません");
        return false;
    }
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain->size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain->constData()));
    stream.avail_in = uInt(plain->size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        if (problem)
            *problem = QStringLiteral("圧縮できません");
        return false;
    }
    if (!atomicfile::replaceFile(path + GzipSuffix, out, problem))
        return false;
    if (!QFile::remove(path)) {
        // Both are kept rather than the plain day lost; the reader prefers the plain file.
        if (problem)
            *problem = QStringLiteral("圧縮した元のファイルを削除できません");
        return false;
    }
    return true;
}

} // namespace compressedfile
