#!/usr/bin/env bash
# The toolkit's layers, read from its #include "..." lines: fails, naming the file and
# line, when a file includes a header of a layer that is not below its own, when headers
# include each other in a circle, or when a file lies outside the layer folders.
#   include_layers.sh GLUI_DIR
# The layers are ranked in BEGIN, lowest first: a file may include its own folder's
# headers and those of a lower rank, never a higher one nor one beside it (widgets and
# desktop know nothing of each other). glui.h, the public interface, is below them all:
# any file may include it, and it includes none of theirs. A quoted name that is no
# header of glui/ is not the toolkit's and is passed over.
set -euo pipefail
glui=${1:?usage: include_layers.sh GLUI_DIR}
cd "$glui/.."
top=$(basename "$glui")

files=$(find "$top" -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)
headers=$(echo "$files" | grep '\.h$')
echo "$headers" | awk -v top="$top" '
BEGIN {
    rank["."] = 0          # glui.h
    rank["controls"] = 1
    rank["widgets"] = 2
    rank["desktop"] = 2
    rank["a11y"] = 3
    rank["window"] = 4
    faults = 0
}
function folder(path,    rest) {
    rest = substr(path, length(top) + 2)
    return index(rest, "/") ? substr(rest, 1, index(rest, "/") - 1) : "."
}
function base(path) {
    sub(/.*\//, "", path)
    return path
}
function fault(text) {
    print text
    ++faults
}
# Depth first over the headers: an edge back to a header still open closes a circle,
# printed from that header with the line of each include on the way.
function visit(h,    k, to, i, path) {
    state[h] = 1
    stack[++depth] = h
    for (k = 1; k <= edges[h]; ++k) {
        to = edge_to[h, k]
        line[depth] = edge_line[h, k]
        if (state[to] == 1) {
            for (i = depth; stack[i] != to; --i)
                ;
            path = ""
            for (; i <= depth; ++i)
                path = path "\n    " stack[i] ":" line[i] ": includes " base(i < depth ? stack[i + 1] : to)
            fault("include circle through " to ":" path)
        } else if (state[to] == 0)
            visit(to)
    }
    --depth
    state[h] = 2
}
FNR == NR {                # the list of headers: where each name lives
    name = base($0)
    if (name in home)
        fault($0 ": a second " name " (also " home[name] "): the include path finds only one")
    home[name] = $0
    order[++count] = $0
    next
}
FNR == 1 {
    f = folder(FILENAME)
    if (!(f in rank))
        fault(FILENAME ": in " f "/, which is no layer of " top "/")
    else if (f == "." && base(FILENAME) != "glui.h")
        fault(FILENAME ": outside the layer folders; only glui.h lies at the top")
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    name = $0
    sub(/^[^"]*"/, "", name)
    sub(/".*/, "", name)
    if (!(name in home) || !(f in rank))
        next
    h = home[name]
    to = folder(h)
    if (to != f && !(rank[to] < rank[f]))
        fault(FILENAME ":" FNR ": includes " name " of " to "/ (rank " rank[to] "), not below " \
              f "/ (rank " rank[f] ")")
    if (FILENAME ~ /\.h$/) {
        edge_to[FILENAME, ++edges[FILENAME]] = h
        edge_line[FILENAME, edges[FILENAME]] = FNR
    }
}
END {
    for (i = 1; i <= count; ++i)
        if (state[order[i]] == 0)
            visit(order[i])
    if (faults > 0) {
        print faults " include fault(s) in " top "/"
        exit 1
    }
    print "the includes of " top "/ keep to its layers"
}' - $files # one path a word: the toolkit's file names have no blanks
