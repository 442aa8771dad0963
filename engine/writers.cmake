# The property text helpers, the file-time conversion and the recurrence rule writer used by the
# vCard, event and to-do writers.
target_sources(tarnwick_engine PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/filetime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/proptext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recurrence.cpp
)
