#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own. The display number search starts
# at a random number, so that tests started at the same moment (here or by other
# builds on the machine) do not race for one number.
exec xvfb-run -a -n $((100 + RANDOM % 5000)) -s "-screen 0 1280x1024x24" "$@"
