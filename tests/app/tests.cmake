quorvel_test(tst_datalocations app/tst_datalocations.cpp)
quorvel_test(tst_settingsfile app/tst_settingsfile.cpp)
quorvel_test(tst_settingsdialog app/tst_settingsdialog.cpp)
quorvel_test(tst_startup app/tst_startup.cpp)
