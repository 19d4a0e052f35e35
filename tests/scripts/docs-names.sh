#!/bin/bash
# Every file path, qualified name (A::b) and link the docs/ pages and the README give exists in the tree.
#   docs-names.sh <source folder>
# A path is a code span that names a file or folder of the tree (from the top, or the end of a path
# such as `app/main.cpp` or `Screen.h`; a path without an extension names a class's .h and .cpp); what the build makes (build/..., build-sanitize/...), a
# pattern (`*.md`, `<folder>`, `NAME`, `...`) and a place outside the tree (/tmp, ~/...) are not
# paths of the tree. A qualified name A::b exists where the sources write it, or where a file
# declaring A (a class, struct, namespace or enum) names b. A link to a page must find the page, and
# its #anchor a heading of that page.
set -euo pipefail
top=${1:?the source folder}
cd "$top"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree's files and folders, without the build folders and git's.
find . \( -name .git -o -name 'build' -o -name 'build-*' \) -prune -o -print | sed 's|^\./||' >"$work/tree"
sources=(engine game launcher tools tests)
# Every A::b the sources write, once.
grep -rhoE --include='*.h' --include='*.cpp' --include='*.c' '[A-Za-z_][A-Za-z0-9_]*::~?[A-Za-z_][A-Za-z0-9_]*' \
  "${sources[@]}" | sort -u >"$work/written"
pages=(README.md docs/*.md)
# Each page's headings as its links name them: lower case, punctuation dropped, spaces as dashes.
for page in "${pages[@]}"; do
  grep -E '^#+ ' "$page" | sed -E 's/^#+ +//' | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g; s|^|'"$page"'\t|'
done >"$work/anchors"

# The mentions that are not in the tree, as "page:line: what is wrong"; a qualified name not written
# in the sources as "?<TAB>page:line<TAB>name" for the closer look below.
awk -v OFS='\t' -v tree="$work/tree" -v written="$work/written" -v anchors="$work/anchors" '
  function normal(path,    parts, n, i, out) {
    n = split(path, parts, "/"); out = ""
    for (i = 1; i <= n; ++i) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { sub(/\/?[^\/]*$/, "", out); continue }
      out = out == "" ? parts[i] : out "/" parts[i]
    }
    return out
  }
  function treePath(word) {
    if (word ~ /^(build|build-sanitize)(\/|$)/ || word ~ /^[\/$~-]/ || word ~ /[<*=:"\047]/ || index(word, "...") ||
        word ~ /(^|[\/._])[A-Z]+([\/._]|$)/ && !(word in known))
      return 0
    if (word ~ /\//) return 1
    return word ~ /^[^.].*\.(h|cpp|c|sh|cmake|md)$/
  }
  BEGIN {
    while ((getline path < tree) > 0) {
      known[path] = 1
      while (sub(/^[^\/]*\//, "", path)) known[path] = 1
    }
    while ((getline name < written) > 0) qualified[name] = 1
    while ((getline line < anchors) > 0) { split(line, a, "\t"); heading[a[1] "#" a[2]] = 1 }
  }
  FNR == 1 { fenced = 0 }
  /^[ \t]*```/ { fenced = !fenced; next }
  fenced { next }
  {
    where = FILENAME ":" FNR
    n = split($0, parts, "`")
    for (i = 2; i <= n; i += 2) {
      span = parts[i]; rest = span
      while (match(rest, /[A-Za-z_][A-Za-z0-9_]*(::~?[A-Za-z_][A-Za-z0-9_]*)+/)) {
        name = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
        k = split(name, pieces, "::"); pair = pieces[k - 1] "::" pieces[k]
        if (!(pair in qualified)) print "?", where, name
      }
      split(span, words, " "); word = words[1]; sub(/^\.\//, "", word); sub(/\/$/, "", word)
      if (treePath(word) && !(word in known) && !((word ".h") in known) && !((word ".cpp") in known)) print "!", where ": `" words[1] "` is no file or folder of the tree"
    }
    line = $0
    while (match(line, /\]\([^) ]+\)/)) {
      link = substr(line, RSTART + 2, RLENGTH - 3); line = substr(line, RSTART + RLENGTH)
      if (link ~ /^(https?|mailto):/) continue
      file = link; anchor = ""
      if (index(link, "#")) { file = substr(link, 1, index(link, "#") - 1); anchor = substr(link, index(link, "#") + 1) }
      page = file == "" ? FILENAME : normal((FILENAME ~ /\// ? substr(FILENAME, 1, match(FILENAME, /\/[^\/]*$/)) : "") file)
      if (!(page in known)) print "!", where ": the link (" link ") leads to no page"
      else if (anchor != "" && !((page "#" anchor) in heading)) print "!", where ": the link (" link ") finds no heading \"" anchor "\" in " page
    }
  }' "${pages[@]}" >"$work/found"

# A name not written qualified: its last name in a file that declares the one before it.
problems=0
while IFS=$'\t' read -r mark where name; do
  if [ "$mark" = "!" ]; then
    echo "$where"
    problems=$((problems + 1))
    continue
  fi
  member=${name##*::}
  member=${member#\~}
  owner=${name%::*}
  owner=${owner##*::}
  if ! grep -rlE --include='*.h' --include='*.cpp' "((class|struct|namespace|union|enum( class)?) +([A-Za-z_][A-Za-z0-9_]*::)*$owner\\b)|(using +$owner +=)" \
    "${sources[@]}" | xargs -r grep -lwF -- "$member" | grep -q .; then
    echo "$where: \`$name\` names nothing in the sources"
    problems=$((problems + 1))
  fi
done <"$work/found"
if [ "$problems" -gt 0 ]; then
  echo "$problems paths, qualified names or links of the pages are not in the tree" >&2
  exit 1
fi
echo "every path, qualified name and link of the pages is in the tree"
