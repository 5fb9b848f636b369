// Qt's own connection to the X server, which the kit's key grabs and keymap readings share.
#pragma once

struct xcb_connection_t;

// Null when the program does not run on an X server.
xcb_connection_t *lhApplicationX11Connection();
