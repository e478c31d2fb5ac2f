// A test program's main in which every host name reaches the loopback
// server (the port stays the one in the address), so a site of any name,
// the static list's included, can be served. The web engine reads the
// application's arguments after "--webEngineArgs"; the test's own options
// stay apart.
#pragma once

#include <QApplication>
#include <QTest>

#include <vector>

#define QUORVEL_TEST_MAIN_EVERY_HOST_ON_LOOPBACK(TestObject)                                     \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        std::vector<char *> app_argv(argv, argv + argc);                                         \
        char engine_args[] = "--webEngineArgs";                                                  \
        char resolver_rules[] = "--host-resolver-rules=MAP * 127.0.0.1";                         \
        app_argv.push_back(engine_args);                                                         \
        app_argv.push_back(resolver_rules);                                                      \
        app_argv.push_back(nullptr);                                                             \
        int app_argc = argc + 2;                                                                 \
        QApplication app(app_argc, app_argv.data());                                             \
        TestObject test;                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }
