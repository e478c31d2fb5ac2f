// Fuzzes the settings reader: any bytes in settings.json either read as no
// record or as an object that start-up can take its values from, and that
// the writer turns into a file reading back as the same record.
#include "settings/settingsfile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Settings> record = parse_settings(bytes);
    if (!record)
        return 0;
    if (!record->is_object())
        std::abort();

    // What start-up reads from it must not depend on more than the record.
    const bool complete = is_complete_settings(*record);
    const SettingsValues values = settings_values(*record);
    if (complete && (values.search_engine.isNull() || values.experience.isNull()))
        std::abort();

    // The writer's bytes are pure ASCII and read back as the same record,
    // with either line end.
    for (const char *line_end : {"\n", "\r\n"}) {
        const QByteArray written = format_settings(*record, line_end);
        for (const char c : written) {
            if (static_cast<unsigned char>(c) > 0x7f)
                std::abort();
        }
        const std::optional<Settings> again = parse_settings(written);
        if (!again || *again != *record)
            std::abort();
    }
    return 0;
}
