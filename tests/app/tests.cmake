quorvel_test(tst_startup app/tst_startup.cpp)
quorvel_test(tst_commandline app/tst_commandline.cpp)
quorvel_test(tst_hostilestart app/tst_hostilestart.cpp)
quorvel_test(tst_localfiles app/tst_localfiles.cpp)
