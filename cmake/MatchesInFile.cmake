# matches_in(FILE PATTERN OUT): the first group of each match of PATTERN in FILE, in
# the order they stand, into the list named OUT. For the configure step and for
# scripts run with cmake -P alike.
function(matches_in file pattern out)
    set(found "")
    file(STRINGS ${file} lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
        string(REGEX MATCHALL "${pattern}" matches "${line}")
        foreach(match IN LISTS matches)
            string(REGEX REPLACE "${pattern}" "\\1" group "${match}")
            list(APPEND found ${group})
        endforeach()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
