# Writes the page: page.html with the terminal widget's style and code, the
# program's module and the page's code inlined, so that the one file needs
# nothing from any other address.
#   cmake -DTEMPLATE=page.html -DNPM=DIR/node_modules -DMODULE=dissabbiatore.js -DPAGE=page.js
#         -DRUN=run.js -DREADME=README.md -DOUTPUT=dissabbiatore.html -P web_page.cmake
# The README goes in as the page's guide, as text.
function(inlined file variable)
  file(READ ${file} text)
  # No map is asked for, and no text can end the script element early.
  string(REGEX REPLACE "//# sourceMappingURL=[^\n]*" "" text "${text}")
  string(REPLACE "</script" "<\\/script" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${TEMPLATE} page)
inlined(${NPM}/@xterm/xterm/css/xterm.css css)
inlined(${NPM}/@xterm/xterm/lib/xterm.js xterm)
inlined(${NPM}/@xterm/addon-fit/lib/addon-fit.js fit)
inlined(${MODULE} module)
inlined(${PAGE} code)
inlined(${RUN} run)
file(READ ${README} readme)
string(REPLACE "&" "&amp;" readme "${readme}")
string(REPLACE "<" "&lt;" readme "${readme}")
string(REPLACE ">" "&gt;" readme "${readme}")
foreach(part IN ITEMS "XTERM_CSS;css" "XTERM_JS;xterm" "FIT_JS;fit" "MODULE_JS;module" "RUN_JS;run" "PAGE_JS;code"
                      "README;readme")
  list(GET part 0 name)
  list(GET part 1 variable)
  string(FIND "${page}" "@@${name}@@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @@${name}@@")
  endif()
  string(REPLACE "@@${name}@@" "${${variable}}" page "${page}")
endforeach()
file(WRITE ${OUTPUT} "${page}")
