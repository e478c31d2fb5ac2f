quorvel_test(tst_startup app/tst_startup.cpp)
quorvel_test(tst_commandline app/tst_commandline.cpp)
