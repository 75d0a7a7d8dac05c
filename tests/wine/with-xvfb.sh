#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1024x768), started by the desktop
# test kit: with-xvfb.sh COMMAND [ARG...]
exec "$(dirname "$0")/../support/desktop.py" --x11 1024x768 -- "$@"
