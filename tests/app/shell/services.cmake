# The program's services, its document-creator links and its screenshots.
# The services on a bus of their own (dbus-run-session), with the real move service.
qb_add_test(tst_qbservices SOURCES tst_qbservices.cpp ServicesFixtures.h
    LIBS QuillboxPlus_objects LABELS dbus)
qb_add_test(tst_qbpcustomurlschemehandler SOURCES tst_qbpcustomurlschemehandler.cpp
    ServicesFixtures.h LIBS QuillboxPlus_objects)
