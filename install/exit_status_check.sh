#!/bin/bash
# The manual pages' EXIT STATUS against docs/operating.md's exit-status
# tables: for each program, the same statuses with the same meaning, word
# for word (the table's cell as the page's paragraph: formatting, a capital
# first letter and a closing full stop aside).
#
#   exit_status_check.sh <operating.md> <folder of the pages (as install/man/,
#                        or in man1/ and man8/ as installed)>
#
# Exit status 0 when every page agrees with its table, 1 otherwise (each
# difference said on standard error).
set -u
doc=$1 pages=$2
failures=0

# "status<TAB>meaning" for each row of the table under "### <program>" in
# the "## Exit statuses" section.
doc_rows() {
  awk -v program="$1" '
    /^## / { in_section = ($0 == "## Exit statuses"); in_table = 0; next }
    /^### / { in_table = in_section && ($0 == "### " program); next }
    in_table && /^\| *[0-9]+ *\|/ {
      line = $0
      sub(/^\| */, "", line); sub(/ *\| *$/, "", line)
      status = line; sub(/ *\|.*/, "", status)
      text = line; sub(/^[0-9]+ *\| */, "", text)
      gsub(/`/, "", text); gsub(/\*\*/, "", text)
      while (match(text, /\[[^]]*\]\([^)]*\)/)) {
        link = substr(text, RSTART, RLENGTH); sub(/\]\(.*/, "", link); sub(/^\[/, "", link)
        text = substr(text, 1, RSTART - 1) link substr(text, RSTART + RLENGTH)
      }
      print status "\t" text
    }' "$doc"
}

# The same of the page's EXIT STATUS section: each ".TP", ".B <status>" and
# the paragraph after it, roff's fonts and escapes taken out.
page_rows() {
  awk '
    function unescape(s) {
      gsub(/\\-/, "-", s); gsub(/\\f[BIRP]/, "", s); gsub(/\\\(dq/, "\"", s); gsub(/\\&/, "", s)
      return s
    }
    # The words of a macro line, quotes grouping, joined without spaces (the
    # alternating-font macros) or with them (.B, .I).
    function words(s, joiner,   out, word, quoted, i, c) {
      out = ""; word = ""; quoted = 0
      for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\"") { quoted = !quoted; continue }
        if (c == " " && !quoted) { if (word != "") out = out (out == "" ? "" : joiner) word; word = ""; continue }
        word = word c
      }
      if (word != "") out = out (out == "" ? "" : joiner) word
      return out
    }
    function flush() { if (status != "") print status "\t" text; status = ""; text = "" }
    function add(piece) { text = (text == "" ? piece : text " " piece) }
    /^\.SH/ { if (in_section) flush(); in_section = ($0 ~ /^\.SH "?EXIT STATUS"?$/); next }
    !in_section { next }
    /^\.TP/ { flush(); want_status = 1; next }
    want_status { status = $2; want_status = 0; next }
    /^\.(BR|RB|IR|RI|BI|IB) / { add(unescape(words(substr($0, 5), ""))); next }
    /^\.[BI] / { add(unescape(words(substr($0, 4), " "))); next }
    /^\./ { next }
    { add(unescape($0)) }
    END { if (in_section) flush() }' "$1"
}

normal() {
  sed -E -e 's/[[:space:]]+/ /g' -e 's/^ //; s/ $//' -e 's/^(.)/\L\1/' -e 's/\.$//'
}

for row in control:man1/halvgard-control.1 gui:man1/halvgard-gui.1 \
           svctl:man8/halvgard-svctl.8 supervisor:man8/halvgard-supervisor.8; do
  program=halvgard-${row%%:*} page=$pages/${row#*:}
  [ -f "$page" ] || page=$pages/${row##*/}
  expected=$(doc_rows "$program")
  [ -n "$expected" ] || { echo "FAIL: $doc has no exit-status table for $program" >&2; failures=$((failures + 1)); continue; }
  [ -f "$page" ] || { echo "FAIL: no page $page" >&2; failures=$((failures + 1)); continue; }
  got=$(page_rows "$page")
  while IFS=$'\t' read -r status text; do
    theirs=$(awk -F '\t' -v s="$status" '$1 == s { print $2 }' <<< "$got")
    if [ -z "$theirs" ]; then
      echo "FAIL: ${row#*:} has no exit status $status ($doc: \"$text\")" >&2
      failures=$((failures + 1))
    elif [ "$(normal <<< "$text")" != "$(normal <<< "$theirs")" ]; then
      printf 'FAIL: %s, exit status %s:\n  %s: %s\n  the page:  %s\n' "${row#*:}" "$status" \
        "$doc" "$(normal <<< "$text")" "$(normal <<< "$theirs")" >&2
      failures=$((failures + 1))
    fi
  done <<< "$expected"
  while IFS=$'\t' read -r status _; do
    awk -F '\t' -v s="$status" '$1 == s { found = 1 } END { exit !found }' <<< "$expected" ||
      { echo "FAIL: ${row#*:} gives exit status $status, which $doc does not" >&2; failures=$((failures + 1)); }
  done <<< "$got"
done

if [ $failures = 0 ]; then
  echo "exit statuses: the manual pages agree with $doc"
  exit 0
fi
echo "exit statuses: $failures differences" >&2
exit 1
