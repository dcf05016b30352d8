# Runs make_picture and compares its output with the committed intro.pcx.
execute_process(COMMAND ${TOOL} ${SOURCE} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_picture failed on ${SOURCE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "intro.pcx is not what assets/picture.txt makes: "
                      "run cmake --build build --target picture and commit intro.pcx")
endif()
