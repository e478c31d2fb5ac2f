quorvel_test(tst_recordfiles records/tst_recordfiles.cpp)
quorvel_test(tst_recordswindow records/tst_recordswindow.cpp records/modalanswers.cpp
  records/modalanswers.h)
