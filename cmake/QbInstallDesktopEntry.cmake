# Installs quillbox-plus.desktop with Exec naming the installed program (run by cmake --install;
# QB_DESKTOP_ENTRY_TEMPLATE is set before). The path is quoted as desktop entries require: in
# double quotes with " ` $ \ escaped and % doubled, then with the value's own escape of \.
set(_program "${CMAKE_INSTALL_PREFIX}/bin/quillbox-plus")
string(REPLACE "\\" "\\\\" _arg "${_program}")
string(REPLACE "\"" "\\\"" _arg "${_arg}")
string(REPLACE "`" "\\`" _arg "${_arg}")
string(REPLACE "$" "\\$" _arg "${_arg}")
string(REPLACE "%" "%%" _arg "${_arg}")
set(_arg "\"${_arg}\"")
string(REPLACE "\\" "\\\\" _arg "${_arg}")
string(REPLACE "\n" "\\n" _arg "${_arg}")
string(REPLACE "\t" "\\t" _arg "${_arg}")

file(READ "${QB_DESKTOP_ENTRY_TEMPLATE}" _entry)
string(REPLACE "@QB_EXEC@" "${_arg}" _entry "${_entry}")
set(_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
message(STATUS "Installing: ${_folder}/quillbox-plus.desktop")
file(MAKE_DIRECTORY "${_folder}")
file(WRITE "${_folder}/quillbox-plus.desktop" "${_entry}")
