# The program for a browser page (emcmake cmake, the `web` preset): the
# module dissabbiatore.js, its wasm inlined, that the page (and node, for
# the tests) starts with a link of its own (console/platform/web/); and the
# page, build-web/dissabbiatore.html, one file with the module, the terminal
# widget and its style inlined (cmake/web_page.cmake).
set(web_dir ${PROJECT_SOURCE_DIR}/console/platform/web)
# Every program built with the console layer: a wait yields to the page.
target_link_options(dissabbiatore_core INTERFACE
  -sASYNCIFY=1 -sASYNCIFY_IMPORTS=page_link_wait,page_link_sleep -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web,worker,node --js-library ${web_dir}/page_link.js)
target_link_options(dissabbiatore PRIVATE
  -sEXIT_RUNTIME=1 -sMODULARIZE=1 -sEXPORT_NAME=createDissabbiatore -sSINGLE_FILE=1 -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS)
set_target_properties(dissabbiatore PROPERTIES LINK_DEPENDS ${web_dir}/page_link.js)

# The widget from npm, at the versions of the lock file.
find_program(NPM npm REQUIRED)
set(npm_dir ${PROJECT_BINARY_DIR}/npm)
add_custom_command(OUTPUT ${npm_dir}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/package.json ${web_dir}/package-lock.json ${npm_dir}
  COMMAND ${NPM} ci --prefix ${npm_dir} --ignore-scripts --no-audit --no-fund --loglevel=error
  DEPENDS ${web_dir}/package.json ${web_dir}/package-lock.json VERBATIM)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dissabbiatore.html
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${web_dir}/page.html -DNPM=${npm_dir}/node_modules
          -DMODULE=$<TARGET_FILE:dissabbiatore> -DPAGE=${web_dir}/page.js -DRUN=${web_dir}/run.js
          -DREADME=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${PROJECT_BINARY_DIR}/dissabbiatore.html -P ${PROJECT_SOURCE_DIR}/cmake/web_page.cmake
  DEPENDS dissabbiatore ${web_dir}/page.html ${web_dir}/page.js ${web_dir}/run.js ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/cmake/web_page.cmake
          ${npm_dir}/node_modules/.package-lock.json VERBATIM)
add_custom_target(page ALL DEPENDS ${PROJECT_BINARY_DIR}/dissabbiatore.html)
