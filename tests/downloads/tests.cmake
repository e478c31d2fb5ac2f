quorvel_test(tst_downloads downloads/tst_downloads.cpp)
