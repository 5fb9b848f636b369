# The shell's small utilities and controls.
qb_add_test(tst_rvfilemanagerutility SOURCES tst_rvfilemanagerutility.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_applicationqueries SOURCES tst_applicationqueries.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_imageextras SOURCES tst_imageextras.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_colorextras SOURCES tst_colorextras.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_integeronlynumberformatter SOURCES tst_integeronlynumberformatter.cpp
    LIBS QuillboxPlus_objects)
qb_add_test(tst_lhhoverbutton SOURCES tst_lhhoverbutton.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_rvscrollview SOURCES tst_rvscrollview.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_smallviews SOURCES tst_smallviews.cpp LIBS QuillboxPlus_objects)
