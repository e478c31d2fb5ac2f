# Filter list fetch and request interceptor.
quorvel_test(tst_easylistfetch blocker/tst_easylistfetch.cpp)
quorvel_test(tst_adblockinterceptor blocker/tst_adblockinterceptor.cpp)
quorvel_test(tst_elementhiding blocker/tst_elementhiding.cpp)
quorvel_test(tst_genericcondition blocker/tst_genericcondition.cpp)
