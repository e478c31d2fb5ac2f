#include "app/commandline.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace quorvel {

namespace {

// Switches of the web engine (Chromium) that users and tools pass on the
// command line. The engine does not read them there (Qt WebEngine takes
// only what follows "--webEngineArgs", and nothing of the arguments once
// QTWEBENGINE_CHROMIUM_FLAGS is set, which start-up always sets), so
// start-up hands them on in that variable.
constexpr const char *ENGINE_SWITCHES[] = {
    "--remote-debugging-port", "--remote-allow-origins", "--disable-gpu",
    "--disable-gpu-compositing", "--enable-logging", "--log-level", "--v", "--vmodule",
    "--lang", "--single-process", "--no-sandbox", "--disable-logging", "--use-gl",
    "--use-angle", "--enable-features", "--disable-features", "--force-device-scale-factor",
    "--ignore-gpu-blocklist", "--touch-events", "--user-agent", "--proxy-server",
    "--no-proxy-server", "--proxy-bypass-list", "--enable-webgl-software-rendering",
};

bool is_engine_switch(const QString &argument)
{
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    for (const char *known : ENGINE_SWITCHES) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

QString target_for(const QString &argument, const QString &working_dir)
{
    // Only text that cannot be an address with a scheme is looked up on
    // disk: "https://a" names no file, "a.html" may.
    if (!argument.contains(QLatin1String("://"))) {
        const QFileInfo file(QDir(working_dir), argument);
        if (file.exists())
            return QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    }
    return argument;
}

bool is_help(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

bool is_version(const QString &argument)
{
    return argument == QLatin1String("--version") || argument == QLatin1String("-v");
}

} // namespace

CommandLine parse_command_line(const QStringList &arguments, const QString &working_dir)
{
    CommandLine line;
    bool options_ended = false;
    for (int at = 0; at < arguments.size(); ++at) {
        const QString &argument = arguments.at(at);
        if (options_ended || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            if (!argument.trimmed().isEmpty())
                line.targets << target_for(argument, working_dir);
            continue;
        }
        if (argument == QLatin1String("--")) {
            options_ended = true;
        } else if (argument == QLatin1String("--webEngineArgs")) {
            // The rest is the web engine's, whatever it is.
            line.engine_switches << arguments.mid(at + 1);
            break;
        } else if (is_help(argument)) {
            line.show_help = true;
        } else if (is_version(argument)) {
            line.show_version = true;
        } else if (is_engine_switch(argument)) {
            line.engine_switches << argument;
        } else {
            line.unknown_options << argument;
        }
    }
    return line;
}

bool asks_for_usage_or_version(int argc, const char *const *argv)
{
    for (int at = 1; at < argc; ++at) {
        const QString argument = QString::fromLocal8Bit(argv[at]);
        if (argument == QLatin1String("--") || argument == QLatin1String("--webEngineArgs"))
            return false;
        if (is_help(argument) || is_version(argument))
            return true;
    }
    return false;
}

QString usage_text()
{
    return QStringLiteral(
        "Usage: quorvel [ADDRESS | FILE]...\n"
        "Opens each address or file in a tab of its own, the last one current.\n"
        "When Quorvel already runs for this data folder, they open in its window.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "  --             read every later argument as an address\n"
        "  --webEngineArgs SWITCH...\n"
        "                 hand every later argument to the web engine\n"
        "\n"
        "Web engine switches such as --remote-debugging-port=PORT are handed to the\n"
        "engine, after those in QTWEBENGINE_CHROMIUM_FLAGS.\n");
}

QString version_text()
{
    return QStringLiteral("Quorvel %1\n").arg(QStringLiteral(QUORVEL_VERSION));
}

} // namespace quorvel
