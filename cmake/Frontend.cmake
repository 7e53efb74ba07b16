# The embedded frontend.
#
# Included from the top CMakeLists: with RAZOZUZ_FRONTEND on, npm builds frontend/ into
# frontend/dist (`npm ci` first when node_modules is missing or older than package-lock.json)
# and tools/embed_assets turns dist into the table of razozuz_assets; the build fails when
# dist is missing. With it off, a one-page placeholder written at configure time is embedded,
# so the shell and the program still build without Node.js.
#
# Run as a script (cmake -P) it is the npm step itself: -DFRONTEND_DIR=... -DNPM=...

if(CMAKE_SCRIPT_MODE_FILE)
  set(lock "${FRONTEND_DIR}/package-lock.json")
  set(installed "${FRONTEND_DIR}/node_modules/.package-lock.json")
  if(NOT EXISTS "${installed}" OR "${lock}" IS_NEWER_THAN "${installed}")
    message(STATUS "frontend: npm ci")
    execute_process(COMMAND "${NPM}" ci --no-audit --no-fund WORKING_DIRECTORY "${FRONTEND_DIR}"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "frontend: `npm ci` failed in ${FRONTEND_DIR}")
    endif()
  endif()
  message(STATUS "frontend: npm run build")
  execute_process(COMMAND "${NPM}" run build WORKING_DIRECTORY "${FRONTEND_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "frontend: `npm run build` failed in ${FRONTEND_DIR}")
  endif()
  if(NOT EXISTS "${FRONTEND_DIR}/dist/index.html")
    message(FATAL_ERROR "frontend: ${FRONTEND_DIR}/dist/index.html is missing after `npm run build`")
  endif()
  return()
endif()

set(RAZOZUZ_FRONTEND_DIR "${PROJECT_SOURCE_DIR}/frontend")
set(razozuz_assets_cpp "${PROJECT_BINARY_DIR}/generated/embedded_assets.cpp")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/generated")

if(RAZOZUZ_FRONTEND)
  if(NOT EXISTS "${RAZOZUZ_FRONTEND_DIR}/package.json")
    message(FATAL_ERROR "RAZOZUZ_FRONTEND is ON but ${RAZOZUZ_FRONTEND_DIR}/package.json is missing")
  endif()
  find_program(RAZOZUZ_NPM npm REQUIRED)
  file(GLOB_RECURSE frontend_inputs CONFIGURE_DEPENDS
    "${RAZOZUZ_FRONTEND_DIR}/src/*" "${RAZOZUZ_FRONTEND_DIR}/public/*")
  list(APPEND frontend_inputs "${RAZOZUZ_FRONTEND_DIR}/index.html" "${RAZOZUZ_FRONTEND_DIR}/package.json"
    "${RAZOZUZ_FRONTEND_DIR}/package-lock.json" "${PROJECT_SOURCE_DIR}/VERSION")
  file(GLOB frontend_configs CONFIGURE_DEPENDS "${RAZOZUZ_FRONTEND_DIR}/vite.config.*")
  list(APPEND frontend_inputs ${frontend_configs})
  set(razozuz_dist "${RAZOZUZ_FRONTEND_DIR}/dist")
  set(frontend_stamp "${PROJECT_BINARY_DIR}/generated/frontend.stamp")
  add_custom_command(OUTPUT "${frontend_stamp}"
    COMMAND "${CMAKE_COMMAND}" -DFRONTEND_DIR=${RAZOZUZ_FRONTEND_DIR} -DNPM=${RAZOZUZ_NPM}
            -P "${CMAKE_CURRENT_LIST_FILE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${frontend_stamp}"
    DEPENDS ${frontend_inputs}
    COMMENT "Building the frontend with npm"
    USES_TERMINAL VERBATIM)
else()
  # A placeholder page, so that the window has something to show in builds without npm.
  set(razozuz_dist "${PROJECT_BINARY_DIR}/generated/placeholder-dist")
  file(MAKE_DIRECTORY "${razozuz_dist}")
  file(CONFIGURE OUTPUT "${razozuz_dist}/index.html" CONTENT [=[<!doctype html>
<html lang="zh-CN">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width,initial-scale=1" />
    <title>Razozuz</title>
  </head>
  <body style="margin: 0">
    <div id="root"><p style="font-family: sans-serif; padding: 24px">此版本未包含界面文件。</p></div>
  </body>
</html>
]=])
  set(frontend_stamp "${razozuz_dist}/index.html")
endif()

add_custom_command(OUTPUT "${razozuz_assets_cpp}"
  COMMAND embed_assets "${razozuz_dist}" "${razozuz_assets_cpp}"
  DEPENDS embed_assets "${frontend_stamp}"
  COMMENT "Embedding the frontend's files"
  VERBATIM)
add_library(razozuz_assets STATIC "${razozuz_assets_cpp}")
target_include_directories(razozuz_assets PRIVATE "${PROJECT_SOURCE_DIR}/src")

# The frontend's own tests (vitest), when there is a frontend to test.
if(RAZOZUZ_TESTS AND RAZOZUZ_FRONTEND AND EXISTS "${RAZOZUZ_FRONTEND_DIR}/package.json")
  add_test(NAME frontend_npm_test COMMAND "${RAZOZUZ_NPM}" test WORKING_DIRECTORY "${RAZOZUZ_FRONTEND_DIR}")
  # The real-window test drives the program of this build, wherever the build folder is.
  set_tests_properties(frontend_npm_test PROPERTIES LABELS frontend TIMEOUT 900
    ENVIRONMENT "RAZOZUZ_BINARY=$<TARGET_FILE:razozuz>")
endif()
