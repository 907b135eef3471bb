#!/bin/sh
# Runs a program inside its own D-Bus session with an unlocked, throw-away
# GNOME keyring, so a test of the real keychain never sees the user's own.
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"
export TAVIK_TEST_KEYRING=private
if ! command -v dbus-run-session >/dev/null; then
    # No private session possible: the program finds no keychain and says so.
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavik-bus "$@"
    exit
fi
dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "$@"' sh "$@"
