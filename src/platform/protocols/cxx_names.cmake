# cmake -DHEADER=<file> -P cxx_names.cmake
# wlr-layer-shell names an argument "namespace", a C++ keyword: the generated
# client header is C, and our C++ includes it, so the argument is renamed.
file(READ ${HEADER} text)
string(REGEX REPLACE "([^A-Za-z0-9_])namespace([^A-Za-z0-9_])" "\\1name_space\\2" text "${text}")
file(WRITE ${HEADER} "${text}")
