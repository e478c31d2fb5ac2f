# Filter list fetch, request interceptor, the sites allowed ads and the
# element-hiding page script.
quorvel_test(tst_easylistfetch blocker/tst_easylistfetch.cpp)
quorvel_test(tst_adblockinterceptor blocker/tst_adblockinterceptor.cpp)
quorvel_test(tst_hidingscript blocker/tst_hidingscript.cpp)
quorvel_test(tst_genericcondition blocker/tst_genericcondition.cpp)
quorvel_test(tst_pagehiding blocker/tst_pagehiding.cpp)
