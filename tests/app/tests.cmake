quorvel_test(tst_startup app/tst_startup.cpp)
