#!/usr/bin/env bash
# The README's two commands, as CI runs them: each is the one line of the
# code block that follows its mark in the README,
#
#   <!-- ci: test -->          (or "run")
#   ```sh
#   scripts/test.sh
#   ```
#
#   .ci/readme-commands.sh [<README>]     (default README.md)
#
# prints "test <command>" and "run <command>", one a line. It fails, naming
# each finding, unless the README marks exactly one test command and one run
# command, each mark followed at once by a fenced block of one line.
set -u -o pipefail
readme=${1:-README.md}
[[ -r $readme ]] || { echo "readme-commands: cannot read $readme" >&2; exit 1; }

awk -v file="$readme" '
  function finding(text) { print file ":" FNR ": " text > "/dev/stderr"; bad = 1 }
  # A mark: the next line opens the block, the one after holds the command,
  # the third closes it.
  /^<!-- *ci: *[a-z]* *-->[ \t]*$/ {
    if (kind != "") finding("the mark of the " kind " command has no block of one line after it")
    kind = $0
    sub(/^<!-- *ci: */, "", kind); sub(/ *-->[ \t]*$/, "", kind)
    if (kind != "test" && kind != "run") { finding("unknown mark \"" kind "\" (known: test, run)"); kind = "" }
    else if (kind in seen) { finding("a second " kind " command (the first is on line " seen[kind] ")"); kind = "" }
    else { seen[kind] = FNR; line = 0 }
    next
  }
  kind != "" {
    line++
    if (line == 1 && $0 !~ /^```(sh|bash)?[ \t]*$/) { finding("no code block after the mark of the " kind " command"); kind = "" }
    else if (line == 2) {
      if ($0 ~ /^```/ || $0 ~ /^[ \t]*$/) { finding("the " kind " command is empty"); kind = "" }
      else command[kind] = $0
    }
    else if (line == 3) {
      if ($0 !~ /^```[ \t]*$/) { finding("the " kind " command is more than one line"); delete command[kind] }
      kind = ""
    }
  }
  END {
    if (kind != "") finding("the " kind " command is not closed")
    if (!("test" in seen)) finding("no test command marked <!-- ci: test -->")
    if (!("run" in seen)) finding("no run command marked <!-- ci: run -->")
    if (bad) exit 1
    print "test " command["test"]
    print "run " command["run"]
  }' "$readme"
