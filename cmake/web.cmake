# The program for a browser page (emcmake cmake, the `web` preset): the
# module dissabbiatore.js, its wasm inlined, that the page (and node, for
# the tests) starts with a link of its own (console/platform/web/); and the
# page, build-web/dissabbiatore.html, one file with the module, the terminal
# widget and its style inlined (cmake/web_page.cmake).
set(web_dir ${PROJECT_SOURCE_DIR}/console/platform/web)
# Every program built with the console layer: a wait yields to the page.
target_link_options(dissabbiatore_core INTERFACE
  -sASYNCIFY=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,node --js-library ${web_dir}/page_link.js)
target_link_options(dissabbiatore PRIVATE
  -sEXIT_RUNTIME=1 -sMODULARIZE=1 -sEXPORT_NAME=createDissabbiatore -sSINGLE_FILE=1 -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS)
set_target_properties(dissabbiatore PROPERTIES LINK_DEPENDS ${web_dir}/page_link.js)
