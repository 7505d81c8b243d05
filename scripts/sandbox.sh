# Sourced, not run: puts every place the installer and its programs write to below one folder.
#
#   source scripts/sandbox.sh
#   sandbox_environment <folder>
#
# Exports HOME (<folder>/home), the system root (<folder>/system), the runtime folder
# (<folder>/runtime), the XDG base folders below that HOME and the temporary folder
# (<folder>/tmp: TMPDIR, and TMP and TEMP, which the installer looks at first; the Java VM's
# java.io.tmpdir follows TMPDIR), and makes the folders. A user folder
# of the caller's session (XDG_DESKTOP_DIR and the like) and any other XDG_*_HOME are dropped, so
# that they follow the new HOME: left as they are, menu entries and desktop links would land in
# the caller's real places and outlive the folder. The search paths (XDG_DATA_DIRS,
# XDG_CONFIG_DIRS) and the session's description stay: they are read, never written.
sandbox_environment() {
  local folder=$1 variable
  for variable in $(compgen -e); do
    case "$variable" in
      XDG_*_HOME | XDG_*_DIR) unset "$variable" ;;
    esac
  done
  export HOME="$folder/home" KORVANE_SYSTEM_ROOT="$folder/system" XDG_RUNTIME_DIR="$folder/runtime"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" \
         XDG_STATE_HOME="$HOME/.local/state"
  export TMPDIR="$folder/tmp" TMP="$folder/tmp" TEMP="$folder/tmp"
  mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT" "$XDG_RUNTIME_DIR" "$TMPDIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}
