# The popover: its window, its callout and its rules for the sidebar drawer.
qb_add_test(tst_rvpopoverwindow SOURCES tst_rvpopoverwindow.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_rvpopover SOURCES tst_rvpopover.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_rvpopoverdrawer SOURCES tst_rvpopoverdrawer.cpp LIBS QuillboxPlus_objects)
