# The pictures of docs/how-it-works.md, made by frame_steps from the show as the code draws it
# today: each figure below is one run of the tool and the files of it that the page shows.
# Usage, at the top of the tree: cmake -DTOOL=path/to/frame_steps -DWORK=DIR -DOUT=DIR
#   [-DCOMPARE=docs/img] -P tools/doc_pictures.cmake
# OUT is made anew with the pictures; with COMPARE the run fails, naming them, when they are not
# the files there, byte for byte, and no others.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK} ${OUT})
file(MAKE_DIRECTORY ${WORK} ${OUT})
set(made "")

# figure(NAME FRAMES [OPTIONS option...] KEEP file picture [file picture...])
function(figure name frames)
  cmake_parse_arguments(PARSE_ARGV 2 fig "" "" "OPTIONS;KEEP")
  execute_process(COMMAND ${TOOL} ${fig_OPTIONS} ${frames} ${WORK}/${name}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "frame_steps ${frames} for ${name}: ${error}")
  endif()
  while(fig_KEEP)
    list(POP_FRONT fig_KEEP file picture)
    file(COPY_FILE ${WORK}/${name}/${file} ${OUT}/${picture})
    list(APPEND made ${picture})
  endwhile()
  set(made ${made} PARENT_SCOPE)
endfunction()

# The frame loop, on a frame of the cube: the steps, what each changed, and the two legends.
figure(loop 5:40 KEEP steps.png frame-loop.png diffs.png frame-loop-diffs.png
                      palette.png palette.png difference.png difference-legend.png)
# smooth5_rise up close: the cube's top left corner.
figure(rise 5:40 OPTIONS --crop 96,24,64,40 --zoom 4
       KEEP crops.png rise.png diff-crops.png rise-diffs.png)
# smooth3_bright and smooth3_pair up close: the star at its smallest, its strokes drawn in 255.
figure(smooth3 2:1 OPTIONS --crop 128,80,64,40 --zoom 4
       KEEP crops.png smooth3.png diff-crops.png smooth3-diffs.png)
# text_over up close: the message copied over the top rows, then smoothed with the rest.
figure(message 2:1 OPTIONS --crop 8,4,104,20 --zoom 4
       KEEP crops.png message.png diff-crops.png message-diffs.png)
# The star's trail fading as it spirals away.
figure(fade 3:50,3:60,3:70,3:80 KEEP frames.png fade.png)
# The picture rising out of black, complete, then left to the passes.
figure(reveal 1:66,1:72,1:78,1:84,1:90,1:114,1:120,1:130,1:150
       OPTIONS --crop 120,75,80,50 --zoom 3 KEEP frame-crops.png reveal.png)
# The pentagram pulsing in scene 1, then spiralling away in scene 3.
figure(pentagram 1:30,1:80,1:130,1:170,3:20,3:40 KEEP frames.png pentagram.png)
# The cube turning; at frame 64 it has turned half a turn and every edge is upright or level.
figure(cube 5:2,5:22,5:42,5:64 KEEP frames.png cube.png)
# One ball of the ring of ten up close, through its frame's steps.
figure(ball 6:50 OPTIONS --crop 146,36,28,28 --zoom 8 KEEP crops.png ball.png)
# The two rings: ten balls on a cleared frame, then three over their rising trails.
figure(rings 6:50,7:10,7:60,8:35 KEEP frames.png rings.png)

file(REMOVE_RECURSE ${WORK})
if(NOT DEFINED COMPARE)
  return()
endif()
set(stale "")
foreach(picture ${made})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${picture}
                          ${COMPARE}/${picture} RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    list(APPEND stale ${picture})
  endif()
endforeach()
file(GLOB committed RELATIVE ${COMPARE} ${COMPARE}/*)
list(REMOVE_ITEM committed ${made})
if(stale OR committed)
  list(JOIN stale ", " stale)
  list(JOIN committed ", " committed)
  message(FATAL_ERROR "${COMPARE} is not what frame_steps draws now "
          "(differ or missing: ${stale}; not made any more: ${committed}); run "
          "cmake --build build --target doc-pictures, look at the pictures, commit them")
endif()
