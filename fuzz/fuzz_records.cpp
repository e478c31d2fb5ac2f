// Fuzzes the history and bookmark files: any bytes found in such a file are
// either read as a list of records, which the writer's layout turns into a
// file that reads back as the same list, or moved aside and read as empty.
// The accessors take whatever a record holds.
#include "core/fileproblems.h"
#include "core/recordfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace quorvel;

namespace {

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static FileProblems problems;
    static RecordFiles files(problems);
    const QString path = folder.filePath(QStringLiteral("history.json"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!write(path, bytes))
        std::abort();

    const RecordList records = files.load(path);
    if (!QFile::exists(path)) {
        // Set aside: the list reads as empty and the bytes are kept whole.
        QFile aside(path + QStringLiteral(".bad"));
        if (!records.empty() || !aside.open(QIODevice::ReadOnly) || aside.readAll() != bytes)
            std::abort();
        aside.close();
        aside.remove();
        return 0;
    }

    for (const auto &record : records) {
        const QString url = record_url(record);
        (void)record_title(record);
        if (!url.isEmpty() && !record_has_url(record, url))
            std::abort();
    }

    // The writer's layout reads back as the same list, with either line end.
    for (const char *line_end : {"\n", "\r\n"}) {
        if (!write(path, serialize_records(records, line_end)))
            std::abort();
        const RecordList again = files.load(path);
        if (again != records || !QFile::exists(path))
            std::abort();
    }
    QFile::remove(path);
    return 0;
}
