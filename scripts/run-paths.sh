# shellcheck shell=sh disable=SC2034 # the scripts that source it use them
# Sourced: the paths at which scripts/run-supervisor.sh lays the product out
# as its installation would, and which its purge removes. .ci/run checks the
# same paths before the run and after the purge, so they are written here
# once.
#
#   APPINFO        application information file
#   CONF           the supervisor's configuration
#   RUN            run folder: sockets, pid file
#   VAR            the control tool's listening sockets, the supervisor's
#                  registry under supervisor/ (root's alone, 0700)
#   STANDIN_DATA   the stand-in product's data folder (its settings, event
#                  log, quarantine, statistics)
#   TRACE          the trace files' name, before their "_<suffix>"
#   MADE           the note of the folders start made, one a line, deepest
#                  last
#   PLACES         the three folders all but the trace files lie in,
#                  separated by spaces: a product's installation when they
#                  are there without MADE
APPINFO=/var/opt/brimvault/apps/1415
CONF=/etc/opt/brimvault/supervisor.conf
RUN=/var/run/brimvault
VAR=/var/opt/brimvault/data
STANDIN_DATA=/var/opt/brimvault/standin
TRACE=/tmp/supervisor_trace.log
MADE=/var/opt/brimvault/.made-by-run-supervisor
PLACES="/var/opt/brimvault /etc/opt/brimvault $RUN"
